// The browser's commands: name, how each runs, its arguments and its body.
#include <vector>

#include "badges.h"
#include "browser_status.h"
#include "commands.h"
#include "environment.h"
#include "light_wallet.h"
#include "names.h"
#include "navigate.h"
#include "registry.h"
#include "session_store.h"
#include "settings.h"
#include "url.h"

namespace nolt {

namespace {

using Args = const CommandArgs&;
using Platform = const PlatformServices&;
using Stages = const CallStages&;

// The answer of a staged command from what its last stage produced.
template <class T, class Encode>
Then<T> answer_with(Stages stages, Encode encode) {
    // Copies `finish` out of the stages, so the callback still works when it runs after the
    // command body has returned and the reference has gone. `encode` receives the value by move
    // and must produce something `finish` accepts.
    return [finish = stages.finish, encode](T value) { finish(encode(std::move(value))); };
}

// A staged body returns nothing: the answer goes out through `finish` once navigate hands over its
// result. That result is encoded as a normal output whatever it holds, so this body itself never
// reports a failed command.
void navigate_command(Args args, Platform, Stages stages) {
    navigate(args.string("input"), stages.fetch, answer_with<NavigateResult>(stages, [](const NavigateResult& result) {
                 return CommandOutput(to_json(result));
             }));
}

CommandOutput set_name_command(Args args, Platform platform) {
    // The platform may set its own wait for the names lock; kNamesLockPatience applies when it
    // gives none. The settings commands below follow the same pattern with their own lock.
    auto names =
        set_name(args.string("label"), args.string("origin"), platform.names_lock_wait.value_or(kNamesLockPatience));
    if (!names) return std::unexpected(names.error());
    return names_to_json(*names);
}

CommandOutput remove_name_command(Args args, Platform platform) {
    auto names = remove_name(args.string("label"), platform.names_lock_wait.value_or(kNamesLockPatience));
    if (!names) return std::unexpected(names.error());
    // Answers with the whole map after the change, in the same form as list_names, so the caller
    // needs no second call to refresh.
    return names_to_json(*names);
}

CommandOutput list_names_command(Args, Platform) { return names_to_json(load_names()); }

void list_terms_command(Args, Platform, Stages stages) {
    list_terms(stages.fetch, answer_with<std::vector<TermRecord>>(stages, [](const std::vector<TermRecord>& records) {
                   // Starts as an explicit array so that no records gives `[]`; a default Json
                   // would come out as `null`.
                   Json out = Json::array();
                   for (const TermRecord& record : records) out.push_back(to_json(record));
                   return CommandOutput(std::move(out));
               }));
}

void parse_term_command(Args args, Platform, Stages stages) {
    parse_term(args.string("input"), stages.fetch,
               answer_with<std::optional<TermLookup>>(stages, [](const std::optional<TermLookup>& lookup) {
                   // Finding no term is an ordinary answer, sent as JSON `null` and not as an
                   // error. detect_term does the same.
                   return CommandOutput(lookup ? to_json(*lookup) : Json(nullptr));
               }));
}

void detect_term_command(Args args, Platform, Stages stages) {
    detect_term(args.string("input"), stages.fetch,
                answer_with<std::optional<TermRecord>>(stages, [](const std::optional<TermRecord>& record) {
                    return CommandOutput(record ? to_json(*record) : Json(nullptr));
                }));
}

void realm_badges_command(Args args, Platform, Stages stages) {
    fetch_badges(args.string("realm"), stages.fetch, answer_with<MarksOutcome>(stages, [](MarksOutcome marks) {
                     // Only an outcome without marks becomes an error here. A registry answer
                     // outside 2xx arrives as marks that are both false, and so is sent as a
                     // success.
                     if (!marks) return CommandOutput(std::unexpected(std::move(marks.error())));
                     return CommandOutput(to_json(*marks));
                 }));
}

CommandOutput normalize_url_command(Args args, Platform) {
    auto url = normalize(args.string("input"));
    // The error is turned into its display text here, because a command's failure carries a
    // message and not the reader's error kind.
    if (!url) return std::unexpected(to_string(url.error()));
    return to_json(*url);
}

// Shared by the two commands that answer with a registry document. The document is moved straight
// into the output with no to_json step, unlike the record answers above, and an error message
// passes through unchanged.
CommandOutput document_output(DocumentText document) {
    if (!document) return std::unexpected(std::move(document.error()));
    return std::move(*document);
}

void list_computes_command(Args args, Platform, Stages stages) {
    fetch_computes_text(args.boolean("availableOnly"), stages.fetch,
                        answer_with<DocumentText>(stages, document_output));
}

void registry_snapshot_command(Args, Platform, Stages stages) {
    fetch_registry_text(stages.fetch, answer_with<DocumentText>(stages, document_output));
}

// Refuses every call without reading its arguments. The row in the table still declares them, and
// the message takes its host from default_registry_host.
CommandOutput register_term_command(Args, Platform) {
    return std::unexpected("You cannot register your own terms. Terms are granted by the public nolt registry (" +
                           default_registry_host() + "/registry).");
}

CommandOutput unregister_term_command(Args, Platform) {
    return std::unexpected(std::string("Terms are network-owned — they cannot be unregistered from this machine."));
}

CommandOutput browser_status_command(Args, Platform) { return browser_status(); }

// read_settings supplies both parts that settings_to_json takes. The setters below already hold
// the settings they have just changed, so they pass those with an empty second part and do not
// read again.
CommandOutput get_settings_command(Args, Platform) { return settings_to_json(read_settings(), browser_config()); }

CommandOutput set_gateway_command(Args args, Platform platform) {
    auto settings = set_gateway(args.string("url"), platform.settings_lock_wait.value_or(kSettingsLockPatience));
    if (!settings) return std::unexpected(std::move(settings.error()));
    return settings_to_json({std::move(*settings), std::nullopt}, browser_config());
}

// The count arrives as text, matching its String type in the table, and is handed to
// set_live_realm_tabs as it stands; a refusal from there becomes the command's error.
CommandOutput set_live_realm_tabs_command(Args args, Platform platform) {
    auto settings =
        set_live_realm_tabs(args.string("count"), platform.settings_lock_wait.value_or(kSettingsLockPatience));
    if (!settings) return std::unexpected(std::move(settings.error()));
    return settings_to_json({std::move(*settings), std::nullopt}, browser_config());
}

CommandOutput set_restore_tabs_command(Args args, Platform platform) {
    auto settings =
        set_restore_tabs(args.boolean("restore"), platform.settings_lock_wait.value_or(kSettingsLockPatience));
    if (!settings) return std::unexpected(std::move(settings.error()));
    // Turned off, the tabs kept so far go at once.
    if (!settings->restore_tabs) {
        // Runs only after the setting has been changed successfully. If the file cannot be removed
        // the command reports that error, although the setting itself is already off; calling
        // again with false tries the removal once more.
        if (auto gone = forget_session_file(session_file()); !gone) return std::unexpected(std::move(gone.error()));
    }
    return settings_to_json({std::move(*settings), std::nullopt}, browser_config());
}

CommandOutput load_session_command(Args, Platform) { return load_session(); }
CommandOutput save_session_command(Args args, Platform) { return save_session(args.string("json")); }

CommandOutput light_wallet_info_command(Args, Platform) { return light_wallet_info(); }
CommandOutput light_wallet_load_command(Args, Platform) { return light_wallet_load(); }
CommandOutput light_wallet_save_command(Args args, Platform) { return light_wallet_save(args.string("json")); }
CommandOutput light_wallet_wipe_command(Args, Platform) { return light_wallet_wipe(); }
// The one wallet command that needs the platform: it passes on the platform's own way of opening a
// folder.
CommandOutput light_wallet_reveal_command(Args, Platform platform) { return light_wallet_reveal(platform.open_folder); }

// Argument names here must match the strings the bodies ask for, such as "availableOnly" in
// list_computes_command. A new command needs both a body above and a row here.
std::vector<CommandSpec> build_table() {
    using enum CommandMode;
    using enum ArgType;
    // Mode and body shape are separate choices. Each body that takes Stages sits in an Async row,
    // but list_names, load_session and save_session are Async too, although their bodies simply
    // return the answer.
    return {
        {"navigate", Async, {{"input", String, true}}, navigate_command},
        {"set_name", Sync, {{"label", String, true}, {"origin", String, true}}, set_name_command},
        // Async: the suggestions read the map on every click into the
        // address field, which must not wait on the disk.
        {"list_names", Async, {}, list_names_command},
        {"remove_name", Sync, {{"label", String, true}}, remove_name_command},
        {"list_terms", Async, {}, list_terms_command},
        {"parse_term", Async, {{"input", String, true}}, parse_term_command},
        {"detect_term", Async, {{"input", String, true}}, detect_term_command},
        {"realm_badges", Async, {{"realm", String, true}}, realm_badges_command},
        {"normalize_url", Sync, {{"input", String, true}}, normalize_url_command},
        {"list_computes", Async, {{"availableOnly", Boolean, true}}, list_computes_command},
        {"register_term",
         Sync,
         {{"term", String, true},
          {"handler", String, false},
          {"description", String, false},
          {"origin", String, false}},
         register_term_command},
        {"browser_status", Sync, {}, browser_status_command},
        {"unregister_term", Sync, {{"term", String, true}}, unregister_term_command},
        {"registry_snapshot", Async, {}, registry_snapshot_command},
        {"light_wallet_info", Sync, {}, light_wallet_info_command},
        {"light_wallet_load", Sync, {}, light_wallet_load_command},
        {"light_wallet_save", Sync, {{"json", String, true}}, light_wallet_save_command},
        {"light_wallet_wipe", Sync, {}, light_wallet_wipe_command},
        {"light_wallet_reveal", Sync, {}, light_wallet_reveal_command},
        {"get_settings", Sync, {}, get_settings_command},
        {"set_gateway", Sync, {{"url", String, true}}, set_gateway_command},
        {"set_live_realm_tabs", Sync, {{"count", String, true}}, set_live_realm_tabs_command},
        {"set_restore_tabs", Sync, {{"restore", Boolean, true}}, set_restore_tabs_command},
        // Async: the window's tabs are read and written off its main thread;
        // the interface sends one save at a time.
        {"load_session", Async, {}, load_session_command},
        {"save_session", Async, {{"json", String, true}}, save_session_command},
    };
}

}  // namespace

// The table is built on the first call, which the language makes safe even when several threads
// arrive together. It is const and lives until the program exits, so the returned span and
// pointers into it stay valid while commands run.
std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

}  // namespace nolt
