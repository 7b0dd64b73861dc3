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
#include <vector>

#include "folder_opener.h"
#include "http.h"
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

// How long a change of the name map or the settings waits for another
// process's lock when it runs on the window's main thread: a holder that does not let go costs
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
    // The same for a change of the settings file.
    std::optional<std::chrono::milliseconds> settings_lock_wait{};
};

// What a handler whose synchronous commands run on the window's main thread
// lends them: a lock held by another process is waited on only briefly.
PlatformServices main_thread_services();

// A body that runs from start to answer in one go: on the main thread for a
// synchronous command, on a worker for an asynchronous one.
using CommandBody = std::function<CommandOutput(const CommandArgs&, const PlatformServices&)>;

// What a staged body is lent to reach its answer without holding a thread
// while it waits: `fetch` starts a transfer and runs its continuation on a
// worker once the transfer ends, and `finish` answers the call. Both may be
// copied into continuations and used from any thread. Only the first answer
// counts; a continuation that throws answers as a thrown body does, and a
// call whose stages all end without an answer fails with "command <name>
// failed: no answer".
struct CallStages {
    HttpFetch fetch;
    Then<CommandOutput> finish;
};

// An asynchronous body in stages: it starts its requests and returns; the
// last continuation answers through `stages.finish`.
using StagedBody = std::function<void(const CommandArgs&, const PlatformServices&, const CallStages& stages)>;

struct CommandSpec {
    std::string_view name;
    CommandMode mode;
    std::vector<ArgSpec> args;
    // A staged body belongs to an asynchronous command.
    std::variant<CommandBody, StagedBody> body;
};

// Why a call produced no result: the bridge refused it before the command
// ran, or the command itself failed with its message.
enum class CallErrorKind { UnknownCommand, InvalidArguments, CommandFailed };

struct CallError {
    CallErrorKind kind;
    std::string message;
};

using CallResult = std::expected<CommandValue, CallError>;
// Runs once per call; for an asynchronous command, on whatever thread its
// last stage ran (a worker, or the network thread when a staged command is
// cut off), so it must be safe to call from any thread.
using Reply = std::function<void(CallResult)>;
// Runs a task somewhere else (the worker pool); the handler never blocks on
// it. The network thread posts the continuations of staged commands here,
// so it must return at once (one that runs tasks in place, as some tests
// do, runs continuations on the network thread).
using Executor = std::function<void(std::function<void()>)>;

// The full command table of the browser.
std::span<const CommandSpec> command_table();

class CommandHandler {
public:
    // Without an explicit opener, folders open through the desktop's default
    // opener; without a fault log, faults go to standard error. `table` is
    // the browser's own unless a test brings its commands.
    explicit CommandHandler(Executor async_executor, PlatformServices platform = {},
                            std::span<const CommandSpec> table = command_table());

    // Synchronous commands reply before call() returns; asynchronous ones
    // reply later from a task run by the executor. Refusals reply at once.
    // The transfers of staged commands go through the process's HttpEngine:
    // while they are in flight the call holds no thread anywhere.
    void call(std::string_view name, const Json& args, Reply reply) const;

    // Convenience for callers without an event loop (CLI, tests): waits for the reply.
    CallResult call_and_wait(std::string_view name, const Json& args) const;

    std::optional<CommandMode> mode_of(std::string_view name) const;

private:
    const CommandSpec* find(std::string_view name) const;

    Executor executor_;
    PlatformServices platform_;
    std::span<const CommandSpec> table_;
};

}  // namespace nolt
