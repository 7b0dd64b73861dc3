#include "commands.h"

#include <atomic>
#include <future>
#include <memory>
#include <utility>

#include "fault.h"
#include "folder_opener.h"

namespace nolt {

namespace {

const Json* find_arg(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool has_type(const Json& value, ArgType type) {
    return type == ArgType::String ? value.is_string() : value.is_boolean();
}

std::string_view type_name(ArgType type) { return type == ArgType::String ? "a string" : "a boolean"; }

// Checks the call's arguments against the command's row; the message names
// the command and the offending key.
std::optional<std::string> check_args(const CommandSpec& spec, const Json& args) {
    if (!args.is_object()) {
        return "invalid args for command " + std::string(spec.name) + ": expected a JSON object";
    }
    for (const ArgSpec& arg : spec.args) {
        const Json* value = find_arg(args, arg.key);
        if (value == nullptr) {
            if (!arg.required) continue;
            return "invalid args `" + std::string(arg.key) + "` for command `" + std::string(spec.name) +
                   "`: command " + std::string(spec.name) + " missing required key " + std::string(arg.key);
        }
        if (!has_type(*value, arg.type)) {
            return "invalid args `" + std::string(arg.key) + "` for command `" + std::string(spec.name) +
                   "`: expected " + std::string(type_name(arg.type)) + ", got " + value->type_name();
        }
    }
    return std::nullopt;
}

CallResult as_call_result(CommandOutput output) {
    if (output) return std::move(*output);
    return std::unexpected(CallError{CallErrorKind::CommandFailed, std::move(output.error())});
}

// What the firewall answers for a body that threw; call only inside a catch block.
CallResult fault_result(const CommandSpec& spec, const PlatformServices& platform) noexcept {
    const std::string what = current_exception_text();
    contain_exceptions("fault log", [&] { platform.report_fault(spec.name, what); });
    return std::unexpected(
        CallError{CallErrorKind::CommandFailed, "command " + std::string(spec.name) + " failed: " + what});
}

// The firewall: a command body runs inside this one catch, so whatever it
// throws (a bug, an exhausted allocator) becomes the command's error text
// and one line for the platform's fault log, never an unwinding through
// the bridge, a worker thread or a GLib callback.
CallResult run_body(const CommandSpec& spec, const Json& args, const PlatformServices& platform) noexcept {
    try {
        return as_call_result(std::get<CommandBody>(spec.body)(CommandArgs(args), platform));
    } catch (...) {
        return fault_result(spec, platform);
    }
}

// One call of a staged command, shared by its stages: whichever of them
// answers first replies, and the last one to let go of the call replies for
// a body that never answered.
class StagedCall : public std::enable_shared_from_this<StagedCall> {
public:
    StagedCall(const CommandSpec& spec, Json args, PlatformServices platform, Executor executor, Reply reply)
        : spec_(spec),
          args_(std::move(args)),
          platform_(std::move(platform)),
          executor_(std::move(executor)),
          reply_(std::move(reply)) {}

    ~StagedCall() {
        answer(std::unexpected(
            CallError{CallErrorKind::CommandFailed, "command " + std::string(spec_.name) + " failed: no answer"}));
    }

    // Runs the body's first stage on the executor.
    void start() {
        run([self = shared_from_this()] {
            std::get<StagedBody>(self->spec_.body)(CommandArgs(self->args_), self->platform_, self->stages());
        });
    }

private:
    void answer(CallResult result) noexcept {
        if (answered_.exchange(true)) return;
        contain_exceptions("command reply", [&] { reply_(std::move(result)); });
    }

    // Runs one stage on the executor, inside the firewall.
    void run(std::function<void()> stage) {
        executor_([self = shared_from_this(), stage = std::move(stage)] {
            try {
                stage();
            } catch (...) {
                self->answer(fault_result(self->spec_, self->platform_));
            }
        });
    }

    CallStages stages() {
        auto self = shared_from_this();
        return CallStages{
            .fetch =
                [self](HttpGet request, Then<HttpOutcome> next) {
                    http_engine().start(std::move(request), [self, next = std::move(next)](HttpOutcome outcome) {
                        // On the network thread: only hand the outcome on.
                        self->run([next, outcome = std::move(outcome)]() mutable { next(std::move(outcome)); });
                    });
                },
            .finish = [self](CommandOutput output) { self->answer(as_call_result(std::move(output))); },
        };
    }

    const CommandSpec& spec_;
    const Json args_;
    const PlatformServices platform_;
    const Executor executor_;
    const Reply reply_;
    std::atomic<bool> answered_ = false;
};

// What an asynchronous task keeps of the call: only the keys the command
// takes. The rest of the object may be anything the page sent (megabytes,
// nesting thousands deep) and is no business of the task.
Json declared_args(const CommandSpec& spec, const Json& args) {
    Json kept = Json::object();
    for (const ArgSpec& arg : spec.args) {
        if (const Json* value = find_arg(args, arg.key)) kept[std::string(arg.key)] = *value;
    }
    return kept;
}

void log_command_fault(std::string_view command, std::string_view what) {
    log_fault("command " + std::string(command) + " threw", what);
}

}  // namespace

std::string dump(CommandValue value) {
    if (auto* text = std::get_if<JsonText>(&value)) return std::move(text->text);
    return std::get<Json>(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json as_json(const CommandValue& value) {
    if (const auto* text = std::get_if<JsonText>(&value)) return parse_json(text->text).value_or(Json());
    return std::get<Json>(value);
}

std::string CommandArgs::string(std::string_view key) const { return object_.at(key).get<std::string>(); }

std::optional<std::string> CommandArgs::optional_string(std::string_view key) const {
    const Json* value = find_arg(object_, key);
    if (value == nullptr) return std::nullopt;
    return value->get<std::string>();
}

bool CommandArgs::boolean(std::string_view key) const { return object_.at(key).get<bool>(); }

PlatformServices main_thread_services() {
    PlatformServices services;
    services.names_lock_wait = kMainThreadLockWait;
    services.settings_lock_wait = kMainThreadLockWait;
    return services;
}

CommandHandler::CommandHandler(Executor async_executor, PlatformServices platform, std::span<const CommandSpec> table)
    : executor_(std::move(async_executor)), platform_(std::move(platform)), table_(table) {
    if (!platform_.open_folder) platform_.open_folder = open_folder_in_file_manager;
    if (!platform_.report_fault) platform_.report_fault = log_command_fault;
}

void CommandHandler::call(std::string_view name, const Json& args, Reply reply) const {
    const CommandSpec* spec = find(name);
    if (spec == nullptr) {
        reply(std::unexpected(CallError{CallErrorKind::UnknownCommand, "command " + std::string(name) + " not found"}));
        return;
    }
    if (auto problem = check_args(*spec, args)) {
        reply(std::unexpected(CallError{CallErrorKind::InvalidArguments, std::move(*problem)}));
        return;
    }
    if (std::holds_alternative<StagedBody>(spec->body)) {
        // The call owns a copy of the arguments: the caller's object may be gone by the time it runs.
        std::make_shared<StagedCall>(*spec, declared_args(*spec, args), platform_, executor_, std::move(reply))
            ->start();
        return;
    }
    if (spec->mode == CommandMode::Sync) {
        reply(run_body(*spec, args, platform_));
        return;
    }
    executor_([spec, args_copy = declared_args(*spec, args), platform = platform_, reply = std::move(reply)] {
        reply(run_body(*spec, args_copy, platform));
    });
}

CallResult CommandHandler::call_and_wait(std::string_view name, const Json& args) const {
    auto promise = std::make_shared<std::promise<CallResult>>();
    auto future = promise->get_future();
    call(name, args, [promise](CallResult result) { promise->set_value(std::move(result)); });
    return future.get();
}

const CommandSpec* CommandHandler::find(std::string_view name) const {
    for (const CommandSpec& spec : table_) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

std::optional<CommandMode> CommandHandler::mode_of(std::string_view name) const {
    const CommandSpec* spec = find(name);
    if (spec == nullptr) return std::nullopt;
    return spec->mode;
}

}  // namespace nolt
