#pragma once

// The user's settings, kept in "settings.toml" beside the name map
// (~/.vorn/browser), for a person who starts the browser from the
// application menu and so cannot set its environment:
//
//   gateway = "https://gateway.example/"
//   live_realm_tabs = 4
//   restore_tabs = false
//
// `gateway`, `live_realm_tabs` and `restore_tabs` (whether the tabs come
// back at start-up; true when not saved) are read. The file is read afresh on every call;
// nothing is cached.
//
// The gateway in force is VORN_GATEWAY_URL when it gives a value (it wins,
// so a script or a test can always pin the gateway), else the saved
// setting, else none. A variable that is set but blank counts as unset.
//
// Protecting what is already there:
// - A settings file that is missing reads as no settings. One that cannot be
//   read, is not a regular file, is larger than kMaxSettingsFileBytes, is not
//   UTF-8 or not valid TOML, or whose `gateway` is not a string the gateway
//   rule takes, reads as no gateway: the browser behaves as if nothing were
//   saved, and `read_settings` says why in words a user can act on.
// - A change rewrites the file keeping every other key (a later setting, or
//   one written by a newer version) with its value; comments are not kept.
//   It refuses to write over a file it cannot read or parse, naming the file
//   and the reason, so a file the user can still repair is never replaced.
// - The file is replaced atomically (a fresh temporary file beside it,
//   flushed, renamed over it; a symbolic link is followed and the mode
//   kept), under an advisory lock on "settings.toml.lock" beside it, so a
//   crash never leaves half a file and two processes' changes both land.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace nolt {

// The largest settings file that is read: a few settings take some hundred
// bytes, and the status command reads the file on the window's main thread.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{64} << 10;

// How long a change waits for another process's change of the same file
// when its caller says nothing.
inline constexpr std::chrono::milliseconds kSettingsLockPatience{5000};

// The longest gateway address taken or kept, in characters.
inline constexpr std::size_t kMaxGatewayLength = 2048;

// browser_dir()/settings.toml.
std::filesystem::path settings_file();

// The gateway rule, shared word for word with the interface's Settings page.
// `text` is trimmed of Unicode white space; blank text is the empty string
// (no gateway). Otherwise the result is the address as it is kept: an
// `https` URL with a host name, an IPv4 address or a bracketed IPv6
// address, and an optional port from 1 to 65535; `http` only on this
// computer (localhost, 127.0.0.0/8 written as four decimal numbers, or
// [::1]). No user name or password, no query, no fragment. The scheme and
// host are lower-cased, the port written without leading zeros, and the path
// ends in exactly one "/", since a realm's address is the gateway followed by
// its label and "/". Fails with a sentence the Settings page shows as it is.
std::expected<std::string, std::string> check_gateway(std::string_view text);

// How many content tabs keep their web view alive (the active one and the
// most recently used); the others are discarded and load again when shown.
inline constexpr int kMinLiveRealmTabs = 1;
inline constexpr int kMaxLiveRealmTabs = 32;
// Measured by bench/content_limit.mjs: a live view costs about 29 MB and a
// return to a discarded one some 140 ms; six keep the window near 300 MB
// with 32 tabs while the five tabs used last still switch at once.
inline constexpr int kDefaultLiveRealmTabs = 6;

// The Live realm tabs rule, shared with the interface's Settings page:
// `text`, trimmed of Unicode white space, is a whole number in decimal
// digits from kMinLiveRealmTabs to kMaxLiveRealmTabs. Fails with a sentence
// the Settings page shows as it is.
std::expected<int, std::string> check_live_realm_tabs(std::string_view text);

// What the settings file holds. `gateway` is empty when none is saved.
struct Settings {
    std::string gateway;
    int live_realm_tabs = kDefaultLiveRealmTabs;
    bool restore_tabs = true;

    bool operator==(const Settings&) const = default;
};

// Reads a settings document. Fails with the reason when it is not UTF-8 or
// not valid TOML, when `gateway` is there but is not a string the gateway
// rule takes as it is written, when `live_realm_tabs` is there but is not
// an integer in its range, or when `restore_tabs` is there but is not true or false. Keys it does not know are ignored.
std::expected<Settings, std::string> parse_settings(std::string_view document);

// The saved settings, and why the file is being ignored when it is (nothing
// when it is missing or reads well). Never fails: an unusable file gives the
// defaults. Creates nothing.
struct SettingsRead {
    Settings settings;
    std::optional<std::string> problem;
};
SettingsRead read_settings();

// Saves the gateway after check_gateway (its refusal is the failure text);
// blank text removes the setting. Other keys of the file are kept. Answers
// the settings after the change. Clearing when there is no file creates
// nothing. Other failures: the refusal to replace a damaged file described
// above, "<file>: <lock file> is locked by another process" after
// `lock_patience`, or the system's description of a file error.
std::expected<Settings, std::string> set_gateway(std::string_view text,
                                                 std::chrono::milliseconds lock_patience = kSettingsLockPatience);

// Saves Live realm tabs after check_live_realm_tabs (its refusal is the
// failure text). Other keys are kept; the other failures are set_gateway's.
std::expected<Settings, std::string> set_live_realm_tabs(
    std::string_view text, std::chrono::milliseconds lock_patience = kSettingsLockPatience);

// Saves whether the tabs come back at start-up; true, the default, removes
// the key. Fails as set_gateway does.
std::expected<Settings, std::string> set_restore_tabs(bool restore,
                                                      std::chrono::milliseconds lock_patience = kSettingsLockPatience);

// Where the gateway in force comes from.
enum class GatewaySource { Environment, Settings };

// "environment" or "settings", as logs and tests name them.
std::string_view to_string(GatewaySource source);

struct GatewayInForce {
    std::string url;
    GatewaySource source;
};

// VORN_GATEWAY_URL (as browser_config reads it) when it gives a value, else
// the saved gateway, else nothing. Reads the environment and the file on
// every call.
std::optional<GatewayInForce> gateway_in_force();

// The answer of `get_settings` and `set_gateway`, keys in this order:
// `gateway` (the saved gateway, "" when none), `environmentGateway`
// (VORN_GATEWAY_URL's value, which is then the gateway in force, or null),
// `restoreTabs` (the saved choice), `settingsPath` (the file, as text), `problem` (why the file is ignored, or
// null), `liveRealmTabs` (the number in force).
Json settings_to_json(const SettingsRead& read, const std::optional<std::string>& environment_gateway);

}  // namespace nolt
