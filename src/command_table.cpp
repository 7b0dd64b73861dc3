// The browser's commands: name, how each runs, its arguments and its body.
#include <vector>

#include "commands.h"

namespace nolt {

namespace {

CommandOutput register_term(const CommandArgs&) {
    return std::unexpected(
        "You cannot register your own terms. Terms are granted by the public nolt registry (" +
        default_registry_host() + "/registry).");
}

CommandOutput unregister_term(const CommandArgs&) {
    return std::unexpected(
        std::string("Terms are network-owned — they cannot be unregistered from this machine."));
}

std::vector<CommandSpec> build_table() {
    using enum CommandMode;
    using enum ArgType;
    return {
        {"register_term", Sync,
         {{"term", String, true}, {"handler", String, false}, {"description", String, false},
          {"origin", String, false}},
         register_term},
        {"unregister_term", Sync, {{"term", String, true}}, unregister_term},
    };
}

}  // namespace

std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

}  // namespace nolt
