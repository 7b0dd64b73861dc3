#pragma once

// The command handler: every call from the interface (or nolt-cli) enters
// here by name with one JSON object of arguments. Arguments are checked
// against the command's table row before any command code runs; commands
// answer a JSON value or one error text. A command body that throws all the
// same is caught by the handler: the call fails with "command <name>
// failed: <what>" and the platform's fault log gets one line.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "folder_opener.h"
#include "json.h"

namespace nolt {

enum class CommandMode { Sync, Async };

enum class ArgType { String, Boolean };

struct ArgSpec {
    std::string_view key;
    ArgType type;
    bool required;
};

// Arguments of one call, already checked against the command's ArgSpecs:
// required keys are present with the right type, optional ones are either
// of the right type or absent (null and missing read the same).
class CommandArgs {
public:
    explicit CommandArgs(const Json& object) : object_(object) {}
    std::string string(std::string_view key) const;
    std::optional<std::string> optional_string(std::string_view key) const;
    bool boolean(std::string_view key) const;

private:
    const Json& object_;
};

// A command's answer: a JSON value, or JSON text already encoded (the
// registry documents, written straight from the body they were decoded from).
using CommandValue = std::variant<Json, JsonText>;
using CommandOutput = std::expected<CommandValue, std::string>;

// The answer as compact JSON text (invalid UTF-8 replaced), or as a JSON value.
std::string dump(CommandValue value);
Json as_json(const CommandValue& value);

// How long a change of the name map waits for another process's lock when
// it runs on the window's main thread: a holder that does not let go costs
// the window a moment, then the change fails with the locked error.
inline constexpr std::chrono::milliseconds kMainThreadLockWait{250};

// What the platform lends to commands that reach outside the process.
struct PlatformServices {
    // Shows a folder in the file manager (the wallet's "Open folder…").
    FolderOpener open_folder;
    // Hears of every exception a command body let escape (the default
    // writes one line to standard error).
    std::function<void(std::string_view command, std::string_view what)> report_fault;
    // How long a change of the name map waits for another process holding
    // its lock; nothing: the names module's own patience, for callers that
    // can afford to wait (nolt-cli).
    std::optional<std::chrono::milliseconds> names_lock_wait{};
};

// What a handler whose synchronous commands run on the window's main thread
// lends them: a lock held by another process is waited on only briefly.
PlatformServices main_thread_services();

using CommandBody = std::function<CommandOutput(const CommandArgs&, const PlatformServices&)>;

struct CommandSpec {
    std::string_view name;
    CommandMode mode;
    std::vector<ArgSpec> args;
    CommandBody body;
};

// Why a call produced no result: the bridge refused it before the command
// ran, or the command itself failed with its message.
enum class CallErrorKind { UnknownCommand, InvalidArguments, CommandFailed };

struct CallError {
    CallErrorKind kind;
    std::string message;
};

using CallResult = std::expected<CommandValue, CallError>;
using Reply = std::function<void(CallResult)>;
// Runs a task somewhere else (the worker pool); the handler never blocks on it.
using Executor = std::function<void(std::function<void()>)>;

// The full command table of the browser.
std::span<const CommandSpec> command_table();

class CommandHandler {
public:
    // Without an explicit opener, folders open through the desktop's default
    // opener; without a fault log, faults go to standard error.
    explicit CommandHandler(Executor async_executor, PlatformServices platform = {});

    // Synchronous commands reply before call() returns; asynchronous ones
    // reply later from a task run by the executor. Refusals reply at once.
    void call(std::string_view name, const Json& args, Reply reply) const;

    // Convenience for callers without an event loop (CLI, tests): waits for the reply.
    CallResult call_and_wait(std::string_view name, const Json& args) const;

    std::optional<CommandMode> mode_of(std::string_view name) const;

private:
    Executor executor_;
    PlatformServices platform_;
};

}  // namespace nolt
