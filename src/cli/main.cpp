// nolt-cli: the command-line face of the browser's command handler, for
// scripting and debugging. Every verb is a call through the same handler
// the window uses.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands.h"
#include "defaults.h"
#include "fault.h"
#include "text.h"
#include "worker_pool.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitCommandFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage = R"(usage: nolt-cli [--pretty] VERB [ARGS...]

Verbs:
  call COMMAND [JSON-ARGS]   run a command with a JSON object of arguments (default {})
  normalize INPUT            normalize_url
  navigate INPUT             navigate
  names                      list_names
  set-name LABEL ORIGIN      set_name
  remove-name LABEL          remove_name
  terms                      list_terms
  status                     browser_status
  registry                   registry_snapshot
  badges REALM               realm_badges
  wallet-info                light_wallet_info
  settings                   get_settings
  set-gateway URL            set_gateway ("" clears the Gateway setting)

Options:
  --pretty    indent the JSON result
  --help      show this text
  --version   print the version

Exit status: 0 success, 1 the command failed (message on stderr),
2 bad usage, bad arguments or unknown command.
)";

// One command call ready for the handler: `command` is the handler's own name for it, which often
// differs from the verb typed, and `args` is a JSON object on every path through parse_verb.
struct Invocation {
    std::string command;
    nolt::Json args;
};

// Prints one line to stderr and gives back the usage status, so a caller can report and leave in a
// single return statement.
int usage_error(std::string_view message) {
    std::cerr << "nolt-cli: " << message << " (see nolt-cli --help)\n";
    return kExitUsage;
}

// Maps a verb and its operands to a command call, or explains what is wrong.
std::expected<Invocation, std::string> parse_verb(const std::vector<std::string>& words) {
    if (words.empty()) return std::unexpected("missing verb");
    const std::string& verb = words[0];
    // The empty case has already returned, so this unsigned subtraction cannot wrap round.
    const std::size_t operands = words.size() - 1;

    // Checks the operand count exactly, with no extras allowed. For set-name with one operand the
    // error reads "set-name takes 2 operands"; a count of 1 drops the final s.
    auto expect = [&](std::size_t count) -> std::expected<void, std::string> {
        if (operands != count) {
            return std::unexpected(verb + " takes " + std::to_string(count) + " operand" + (count == 1 ? "" : "s"));
        }
        return {};
    };

    struct Simple {
        std::string_view verb;
        std::string_view command;
        // Argument names in operand order. The length is also the number of operands the verb
        // demands, so one list drives both the check and the filling below.
        std::vector<std::string_view> keys;
    };
    static const std::vector<Simple> simple = {
        {"normalize", "normalize_url", {"input"}},
        {"navigate", "navigate", {"input"}},
        {"names", "list_names", {}},
        {"set-name", "set_name", {"label", "origin"}},
        {"remove-name", "remove_name", {"label"}},
        {"terms", "list_terms", {}},
        {"status", "browser_status", {}},
        {"registry", "registry_snapshot", {}},
        {"badges", "realm_badges", {"realm"}},
        {"wallet-info", "light_wallet_info", {}},
        {"settings", "get_settings", {}},
        {"set-gateway", "set_gateway", {"url"}},
    };
    for (const Simple& s : simple) {
        if (verb != s.verb) continue;
        if (auto ok = expect(s.keys.size()); !ok) return std::unexpected(ok.error());
        Invocation inv{std::string(s.command), nolt::Json::object()};
        // Operands start at words[1], after the verb: `set-name a b` becomes {"label": "a",
        // "origin": "b"}. Each value goes in as a JSON string, so a command that wants a boolean
        // has to be reached through `call`.
        for (std::size_t i = 0; i < s.keys.size(); ++i) inv.args[std::string(s.keys[i])] = words[i + 1];
        return inv;
    }

    if (verb == "call") {
        if (operands < 1 || operands > 2) return std::unexpected("call takes COMMAND and optional JSON-ARGS");
        nolt::Json args = nolt::Json::object();
        if (operands == 2) {
            auto parsed = nolt::parse_json(words[2]);
            if (!parsed) return std::unexpected("JSON-ARGS is not valid JSON: " + parsed.error());
            // Valid JSON such as `[]` or `3` is still refused, because arguments are looked up by
            // name.
            if (!parsed->is_object()) return std::unexpected("JSON-ARGS must be a JSON object");
            args = std::move(*parsed);
        }
        // The command name is passed on unchecked; an unknown one comes back from the handler as
        // an error and is turned into an exit status in run_cli.
        return Invocation{words[1], std::move(args)};
    }
    return std::unexpected("unknown verb: " + verb);
}

int run_cli(int argc, char** argv) {
    bool pretty = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Checked before anything else is done with the argument, since these words end up inside
        // JSON strings, and the JSON library throws when it dumps invalid UTF-8 under its default
        // settings.
        if (!nolt::is_valid_utf8(arg)) return usage_error("arguments must be valid UTF-8");
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return kExitOk;
        }
        if (arg == "--version") {
            std::cout << "nolt-cli " << nolt::kVersion << "\n";
            return kExitOk;
        }
        // Options are matched in any position, so `names --pretty` works like `--pretty names`,
        // and none of these spellings can be passed as an operand.
        if (arg == "--pretty") {
            pretty = true;
            continue;
        }
        words.emplace_back(arg);
    }

    // Parsed before the pool starts, so a usage mistake costs no threads.
    auto invocation = parse_verb(words);
    if (!invocation) return usage_error(invocation.error());

    auto pool = nolt::WorkerPool::start();
    if (!pool) {
        std::cerr << "nolt-cli: " << pool.error() << "\n";
        return kExitCommandFailed;
    }
    // The handler's tasks reach the pool through a reference, so the pool must be declared first:
    // locals are destroyed in reverse order, and the handler goes before it.
    const nolt::CommandHandler handler([&pool](std::function<void()> task) { (*pool)->post(std::move(task)); });
    const nolt::CallResult result = handler.call_and_wait(invocation->command, invocation->args);

    if (!result) {
        std::cerr << result.error().message << "\n";
        // Only a command that ran and failed gives 1; every other kind of call error counts as bad
        // usage and gives 2.
        return result.error().kind == nolt::CallErrorKind::CommandFailed ? kExitCommandFailed : kExitUsage;
    }
    if (pretty) {
        // The `replace` handler swaps invalid UTF-8 in a result for the replacement character,
        // where the default would throw and lose the whole answer.
        std::cout << nolt::as_json(*result).dump(2, ' ', false, nolt::Json::error_handler_t::replace) << "\n";
    } else {
        std::cout << nolt::dump(std::move(*result)) << "\n";
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing thrown may end the program with an abort and a core dump:
    // it is reported like any other failure.
    int status = kExitCommandFailed;
    // `status` is assigned only when run_cli returns normally.
    if (!nolt::contain_exceptions("nolt-cli", [&] { status = run_cli(argc, argv); })) {
        return kExitCommandFailed;
    }
    return status;
}
