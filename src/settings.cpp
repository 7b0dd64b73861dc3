/*
 * Reads, checks and rewrites the user's settings file, and picks the gateway in force. A read
 * takes the file's bytes through parse_settings, which parses the TOML and then holds the known
 * keys to the rules the setters apply; a failure becomes default settings with a problem text. The
 * setters check typed text first, then hand a small edit to update_settings, which loads the
 * document under a lock, applies the edit, parses the result again and replaces the file. No
 * settings stay in memory between calls, so the file is the shared state.
 */
#include "settings.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "environment.h"
#include "files.h"
#include "names.h"
#include "text.h"

namespace nolt {

namespace {

namespace fs = std::filesystem;

// The refusals of check_gateway. The Settings page shows them as they are,
// and its own copy of the rule answers with the same sentences.
constexpr std::string_view kNotAWebAddress =
    "Enter the gateway as a web address that starts with https://, for example https://gateway.example/.";
constexpr std::string_view kBadCharacter =
    "The gateway address holds a space or a character that an address cannot hold; percent-encode it.";
// The number is written out here, so it has to change together with kMaxGatewayLength.
constexpr std::string_view kTooLong = "The gateway address is longer than 2048 characters.";
constexpr std::string_view kQueryOrFragment = "The gateway address cannot have a query (?) or a fragment (#).";
constexpr std::string_view kUserInfo = "The gateway address cannot hold a user name or password (the part before @).";
constexpr std::string_view kNoHost = "The gateway address has no host name.";
constexpr std::string_view kBadPort = "The gateway's port must be a number from 1 to 65535.";
constexpr std::string_view kPlainHttpElsewhere =
    "A gateway over plain http:// is allowed only on this computer (localhost, 127.0.0.1 or [::1]); use https:// "
    "for any other host.";

// Serves both the typed number and the one read from the file. The range is spelled out, so it has
// to follow kMinLiveRealmTabs and kMaxLiveRealmTabs.
constexpr std::string_view kLiveTabsRange = "Live realm tabs must be a whole number from 1 to 32.";

std::string bad_host(std::string_view host) {
    return "The gateway's host name \u201C" + std::string(host) + "\u201D is not valid.";
}

// Printable ASCII less the characters no address holds unencoded. A
// backslash in particular reads as "/" to a browser, which would split the
// host differently from the check below.
bool is_address_character(char c) {
    constexpr std::string_view kNever = "\"<>\\^`{|}";
    // The range test also drops bytes of 0x80 and above whether char is signed or not: they are
    // either negative or greater than 0x7F.
    return c > 0x20 && c < 0x7F && kNever.find(c) == std::string_view::npos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Empty text is not a number here, which lets callers pass the result to std::stoi once they have
// bounded the length.
bool all_digits(std::string_view s) { return !s.empty() && std::ranges::all_of(s, is_digit); }

// Keeps empty parts and gives back at least one part, so "a..b" yields "a", "", "b" and back() on
// the result is valid. The parts are views into `s` and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Four decimal numbers from 0 to 255 without leading zeros: the one
// spelling of an IPv4 address every URL parser reads alike.
std::optional<std::array<int, 4>> dotted_quad(std::string_view host) {
    const auto parts = split(host, '.');
    if (parts.size() != 4) return std::nullopt;
    std::array<int, 4> quad{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string_view part = parts[i];
        if (!all_digits(part) || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return std::nullopt;
        quad[i] = std::stoi(std::string(part));
        if (quad[i] > 255) return std::nullopt;
    }
    return quad;
}

bool is_host_label(std::string_view label) {
    // An empty label is refused, which also rules out "a..b" and a name that ends in a dot.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    return std::ranges::all_of(label, [](char c) { return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-'; });
}

// `host` lower-cased, unbracketed. A host whose last label reads as a
// number is an IPv4 address to a browser, so it must be a dotted quad.
bool is_host_name_or_ipv4(std::string_view host) {
    if (host.size() > 253) return false;
    const auto labels = split(host, '.');
    const std::string_view last = labels.back();
    if (all_digits(last) || last.starts_with("0x")) return dotted_quad(host).has_value();
    return std::ranges::all_of(labels, is_host_label);
}

// Needs text with both brackets, as split_authority delivers it; shorter text would make size() -
// 2 wrap around.
bool is_ipv6_literal(std::string_view bracketed) {
    const std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
    const bool characters = std::ranges::all_of(
        inner, [](char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || c == ':' || c == '.'; });
    return characters && inner.find(':') != std::string_view::npos;
}

// Only spellings that cannot be read as any other host count.
bool is_loopback(std::string_view host) {
    if (host == "localhost" || host == "[::1]" || host == "[0:0:0:0:0:0:0:1]") return true;
    const auto quad = dotted_quad(host);
    return quad && (*quad)[0] == 127;
}

// Both members are views into the address being checked, so they are valid only while that text
// lives. A port that is present but empty, as in "host:", is kept apart from no port, so that the
// port check can refuse it.
struct Authority {
    std::string_view host;  // as typed, brackets kept
    std::optional<std::string_view> port;
};

std::expected<Authority, std::string> split_authority(std::string_view authority) {
    // A bracketed host holds colons of its own, so the port is looked for only after the closing
    // bracket: "[::1]:8080" gives "[::1]" and "8080". Anything else directly after the bracket is
    // refused.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::unexpected(bad_host(authority));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::unexpected(bad_host(authority));
        Authority parts{authority.substr(0, close + 1), std::nullopt};
        if (!after.empty()) parts.port = after.substr(1);
        return parts;
    }
    // Splits at the last colon. In "a:b:80" the host becomes "a:b", which the host check then
    // refuses for its colon.
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return Authority{authority, std::nullopt};
    return Authority{authority.substr(0, colon), authority.substr(colon + 1)};
}

// Leaves double-quoted, single-line strings with escapes as the one form that strings are written
// in.
constexpr toml::format_flags kStringFormat =
    toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings &
    ~toml::format_flags::allow_multi_line_strings & ~toml::format_flags::allow_real_tabs_in_strings;

std::string describe(const toml::parse_error& error) {
    std::string text(error.description());
    // A position converts to false when it holds no line or column, and the text then goes without
    // one.
    if (const toml::source_position at = error.source().begin) {
        text += " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
    }
    return text;
}

// Turns the parser's exception into a returned reason, so callers deal with a single kind of
// failure.
std::expected<toml::table, std::string> parse_table(std::string_view document) {
    if (!is_valid_utf8(document)) return std::unexpected(std::string("not UTF-8 text"));
    try {
        return toml::parse(document);
    } catch (const toml::parse_error& error) {
        return std::unexpected(describe(error));
    }
}

std::expected<Settings, std::string> settings_of(const toml::table& root) {
    Settings settings;
    if (const toml::node* gateway = root.get("gateway")) {
        const auto* text = gateway->as_string();
        if (text == nullptr) return std::unexpected(std::string("`gateway` is not a string"));
        auto checked = check_gateway(text->get());
        if (!checked) return std::unexpected("`gateway`: " + checked.error());
        settings.gateway = std::move(*checked);
    }
    if (const toml::node* live = root.get("live_realm_tabs")) {
        const auto* count = live->as_integer();
        // The range is tested on the 64-bit value, before the cast to int could cut it down.
        if (count == nullptr || count->get() < kMinLiveRealmTabs || count->get() > kMaxLiveRealmTabs) {
            return std::unexpected(std::string("`live_realm_tabs`: ") + std::string(kLiveTabsRange));
        }
        settings.live_realm_tabs = static_cast<int>(count->get());
    }
    if (const toml::node* restore = root.get("restore_tabs")) {
        const auto* flag = restore->as_boolean();
        if (flag == nullptr) return std::unexpected(std::string("`restore_tabs` is not true or false"));
        settings.restore_tabs = flag->get();
    }
    return settings;
}

// The document under the lock, or why it must not be written over.
std::expected<toml::table, std::string> load_for_update(const fs::path& file) {
    auto content = read_whole_file(file, kMaxSettingsFileBytes);
    if (!content) {
        if (content.error().kind == ReadFailure::Missing) return toml::table{};
        return std::unexpected("settings file " + file.string() + " cannot be read (" + content.error().message +
                               "); it was left as it is");
    }
    auto table = parse_table(*content);
    if (!table) {
        return std::unexpected("settings file " + file.string() + " is not a valid settings file (" + table.error() +
                               "); repair or move it before changing settings");
    }
    return table;
}

// One read-modify-write of the file under its lock. `change` edits the
// document and says whether it changed it; an unchanged document is not
// written, and with `create_dir` false a missing folder is not created.
std::expected<Settings, std::string> update_settings(const std::function<bool(toml::table&)>& change, bool create_dir,
                                                     std::chrono::milliseconds lock_patience) {
    const fs::path file = settings_file();
    std::error_code error;
    // Removing a key from a folder that does not exist ends here: the edit finds nothing in an
    // empty table and the defaults are the answer.
    if (!create_dir && !fs::is_directory(file.parent_path(), error)) {
        toml::table empty;
        if (!change(empty)) return Settings{};
    }
    // The folder must exist before the lock is taken, because the lock file is created inside it.
    if (auto made = make_directories(file.parent_path()); !made) return std::unexpected(std::move(made.error()));
    // Taken before the file is read and kept in scope until the return. Reading first would let
    // another process's change slip in between and be overwritten. The += works on a copy of the
    // path and gives "settings.toml.lock".
    auto lock = lock_file(fs::path(file) += ".lock", lock_patience);
    if (!lock) return std::unexpected("settings file " + file.string() + ": " + lock.error());

    auto table = load_for_update(file);
    if (!table) return std::unexpected(std::move(table.error()));
    if (!change(*table)) {
        // The document may be sound TOML with a value that settings_of refuses; the answer is then
        // the defaults, as in read_settings.
        return settings_of(*table).value_or(Settings{});
    }
    std::ostringstream out;
    out << toml::toml_formatter(*table, kStringFormat) << '\n';
    const std::string document = out.str();
    // Parses the very text about to be written, so nothing is saved that read_settings would
    // reject. This covers the other keys in the file too, and the parsed result becomes the
    // answer.
    auto written = parse_settings(document);
    if (!written) return std::unexpected("the settings file cannot hold this value (" + written.error() + ")");
    // Reading stops at the same limit, so a larger file would be ignored from then on. Kept
    // unknown keys count towards the size.
    if (document.size() > kMaxSettingsFileBytes) {
        return std::unexpected("settings file " + file.string() + " would grow past " +
                               std::to_string(kMaxSettingsFileBytes) + " bytes, the most a settings file holds");
    }

    if (auto replaced = replace_user_file(file, document); !replaced) return std::unexpected(replaced.error());
    return written;
}

}  // namespace

fs::path settings_file() { return browser_dir() / "settings.toml"; }

std::expected<std::string, std::string> check_gateway(std::string_view text) {
    const std::string_view value = trim(text);
    if (value.empty()) return std::string();
    // Runs before the length check: past this point the text is plain ASCII, so size() in bytes is
    // also the number of characters.
    if (!std::ranges::all_of(value, is_address_character)) return std::unexpected(std::string(kBadCharacter));
    if (value.size() > kMaxGatewayLength) return std::unexpected(std::string(kTooLong));

    const std::size_t separator = value.find("://");
    if (separator == std::string_view::npos) return std::unexpected(std::string(kNotAWebAddress));
    const std::string scheme = ascii_lower(value.substr(0, separator));
    if (scheme != "https" && scheme != "http") return std::unexpected(std::string(kNotAWebAddress));

    const std::string_view rest = value.substr(separator + 3);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::unexpected(std::string(kQueryOrFragment));
    const std::size_t slash = rest.find('/');
    // The authority ends at the first slash, or at the end of the text when there is none. An "@"
    // later in the path is therefore no user name and is allowed.
    const std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (authority.find('@') != std::string_view::npos) return std::unexpected(std::string(kUserInfo));

    auto parts = split_authority(authority);
    if (!parts) return std::unexpected(std::move(parts.error()));
    if (parts->host.empty()) return std::unexpected(std::string(kNoHost));
    // The checks need the lower-cased host, while a refusal quotes it as it was typed.
    const std::string host = ascii_lower(parts->host);
    const bool bracketed = host.starts_with('[');
    if (bracketed ? !is_ipv6_literal(host) : !is_host_name_or_ipv4(host)) {
        return std::unexpected(bad_host(parts->host));
    }
    std::string port;
    if (parts->port) {
        const std::string_view digits = *parts->port;
        // Five digits at most keep std::stoi in range. "00443" becomes ":443", and "000443" is
        // refused for its length.
        if (!all_digits(digits) || digits.size() > 5) return std::unexpected(std::string(kBadPort));
        const int number = std::stoi(std::string(digits));
        if (number < 1 || number > 65535) return std::unexpected(std::string(kBadPort));
        port = ":" + std::to_string(number);
    }
    if (scheme == "http" && !is_loopback(host)) return std::unexpected(std::string(kPlainHttpElsewhere));

    while (path.ends_with('/')) path.remove_suffix(1);
    // The path has lost its trailing slashes by now, so "/a//" ends as "/a/" and an empty path as
    // "/". Checking the kept form again gives the same text, which reading it back from the file
    // relies on.
    std::string kept = scheme + "://" + host + port + std::string(path) + "/";
    // The added slash can push an address of exactly 2048 characters over the limit, so the length
    // is tested again.
    if (kept.size() > kMaxGatewayLength) return std::unexpected(std::string(kTooLong));
    return kept;
}

std::expected<Settings, std::string> parse_settings(std::string_view document) {
    auto table = parse_table(document);
    if (!table) return std::unexpected(std::move(table.error()));
    return settings_of(*table);
}

// Takes no lock: the file is replaced by a rename, so a reader meets either the old document or
// the new one, whole.
SettingsRead read_settings() {
    const fs::path file = settings_file();
    auto content = read_whole_file(file, kMaxSettingsFileBytes);
    if (!content) {
        if (content.error().kind == ReadFailure::Missing) return {};
        return {Settings{}, "settings file " + file.string() + " cannot be read (" + content.error().message +
                                "); no gateway is saved until it can"};
    }
    auto settings = parse_settings(*content);
    if (!settings) {
        return {Settings{}, "settings file " + file.string() + " is not a valid settings file (" + settings.error() +
                                "); no gateway is saved until it is repaired or moved"};
    }
    return {std::move(*settings), std::nullopt};
}

std::expected<Settings, std::string> set_gateway(std::string_view text, std::chrono::milliseconds lock_patience) {
    auto gateway = check_gateway(text);
    if (!gateway) return std::unexpected(std::move(gateway.error()));
    if (gateway->empty()) {
        return update_settings([](toml::table& table) { return table.erase("gateway") > 0; }, false, lock_patience);
    }
    return update_settings(
        [&](toml::table& table) {
            const toml::node* old = table.get("gateway");
            if (old != nullptr && old->value<std::string>() == *gateway) return false;
            table.insert_or_assign("gateway", *gateway);
            return true;
        },
        true, lock_patience);
}

std::expected<int, std::string> check_live_realm_tabs(std::string_view text) {
    const std::string_view value = trim(text);
    // At most two characters, leading zeros included: "07" is taken as 7, but "032" is refused. A
    // sign or a decimal point fails the digit test.
    if (!all_digits(value) || value.size() > 2) return std::unexpected(std::string(kLiveTabsRange));
    const int count = std::stoi(std::string(value));
    if (count < kMinLiveRealmTabs || count > kMaxLiveRealmTabs) return std::unexpected(std::string(kLiveTabsRange));
    return count;
}

std::expected<Settings, std::string> set_live_realm_tabs(std::string_view text,
                                                         std::chrono::milliseconds lock_patience) {
    auto count = check_live_realm_tabs(text);
    if (!count) return std::unexpected(std::move(count.error()));
    return update_settings(
        [&](toml::table& table) {
            const toml::node* old = table.get("live_realm_tabs");
            if (old != nullptr && old->value<std::int64_t>() == *count) return false;
            table.insert_or_assign("live_realm_tabs", static_cast<std::int64_t>(*count));
            return true;
        },
        true, lock_patience);
}

std::expected<Settings, std::string> set_restore_tabs(bool restore, std::chrono::milliseconds lock_patience) {
    // True is stored as the absence of the key, so an explicit `restore_tabs = true` is removed as
    // well, and no folder is created for it.
    if (restore) {
        return update_settings([](toml::table& table) { return table.erase("restore_tabs") > 0; }, false,
                               lock_patience);
    }
    return update_settings(
        [](toml::table& table) {
            const toml::node* old = table.get("restore_tabs");
            // The comparison is with an optional: one without a value does not equal false, so the
            // key is then written.
            if (old != nullptr && old->value<bool>() == false) return false;
            table.insert_or_assign("restore_tabs", false);
            return true;
        },
        true, lock_patience);
}

std::string_view to_string(GatewaySource source) {
    switch (source) {
        case GatewaySource::Environment: return "environment";
        case GatewaySource::Settings: return "settings";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about an enumerator left out.
    return "settings";
}

// The file is not read when the environment gives a gateway. Otherwise the problem text is dropped
// here, so an unusable file looks the same as no saved gateway.
std::optional<GatewayInForce> gateway_in_force() {
    if (auto environment = browser_config()) return GatewayInForce{std::move(*environment), GatewaySource::Environment};
    Settings saved = read_settings().settings;
    if (saved.gateway.empty()) return std::nullopt;
    return GatewayInForce{std::move(saved.gateway), GatewaySource::Settings};
}

Json settings_to_json(const SettingsRead& read, const std::optional<std::string>& environment_gateway) {
    Json out = Json::object();
    // This is the saved value even while the environment's gateway is the one in force.
    out["gateway"] = read.settings.gateway;
    out["environmentGateway"] = or_null(environment_gateway);
    out["restoreTabs"] = read.settings.restore_tabs;
    // A path may hold bytes that are not UTF-8, which JSON text cannot carry.
    out["settingsPath"] = to_valid_utf8(settings_file().string());
    out["problem"] = or_null(read.problem);
    out["liveRealmTabs"] = read.settings.live_realm_tabs;
    return out;
}

}  // namespace nolt
