#include "names.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "files.h"
#include "text.h"

namespace nolt {

namespace {

namespace fs = std::filesystem;

// Strings are always written as basic "..." strings on one line, with tabs
// and line breaks escaped, the way a user would type them by hand.
constexpr toml::format_flags kStringFormat =
    toml::toml_formatter::default_flags & ~toml::format_flags::allow_literal_strings &
    ~toml::format_flags::allow_multi_line_strings & ~toml::format_flags::allow_real_tabs_in_strings;

std::string basic_string(std::string_view text) {
    std::ostringstream out;
    out << toml::toml_formatter(toml::value<std::string>(std::string(text)), kStringFormat);
    return out.str();
}

// The table writer takes a key with a tab, a line break or an apostrophe
// for a bare key and would emit a document that no longer parses, so keys
// are quoted here unless they are plainly bare.
bool is_bare_key(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool bare =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bare) return false;
    }
    return true;
}

std::string describe(const toml::parse_error& error) {
    std::string text(error.description());
    const toml::source_position at = error.source().begin;
    if (at) {
        text += " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
    }
    return text;
}

// Tells why the map must not be written over the current file, if it must not.
std::expected<NameMap, std::string> load_for_update(const fs::path& file) {
    auto content = read_whole_file(file, kMaxNamesFileBytes);
    if (!content) {
        if (content.error().kind == ReadFailure::Missing) return NameMap{};
        return std::unexpected("names file " + file.string() + " cannot be read (" + content.error().message +
                               "); it was left as it is");
    }
    auto names = parse_names(*content);
    if (!names) {
        return std::unexpected("names file " + file.string() + " is not a valid names file (" + names.error() +
                               "); repair or move it before adding names");
    }
    return names;
}

std::expected<std::string, std::string> label_key(std::string_view label) {
    const std::string_view trimmed = trim(label);
    if (trimmed.empty()) return std::unexpected(std::string("empty label"));
    return ascii_lower(trimmed);
}

// Every change of the map goes through here: a read-modify-write under the
// advisory lock "names.toml.lock" beside the file, so changes from several
// processes (two nolt-cli runs, nolt-cli beside the window) take turns and
// none is lost. `change` edits the map and says whether it changed it;
// an unchanged map is answered without writing, and, with `create_dir`
// false, without creating the folder when it does not exist yet.
std::expected<NameMap, std::string> update_names(const std::function<bool(NameMap&)>& change, bool create_dir,
                                                 std::chrono::milliseconds lock_patience) {
    const fs::path file = names_file();
    const fs::path dir = file.parent_path();
    std::error_code error;
    if (!create_dir && !fs::is_directory(dir, error)) {
        // No folder, so no file: the map is empty, and a change that leaves
        // it so creates nothing.
        NameMap empty;
        if (!change(empty)) return empty;
    }
    if (auto made = make_directories(dir); !made) return std::unexpected(std::move(made.error()));
    auto lock = lock_file(fs::path(file) += ".lock", lock_patience);
    if (!lock) return std::unexpected("names file " + file.string() + ": " + lock.error());

    auto names = load_for_update(file);
    if (!names || !change(*names)) return names;

    const std::string document = format_names(*names);
    // Whatever is written must read back as the same map, or the next
    // change would refuse the file and every lookup would miss.
    if (parse_names(document) != names) {
        return std::unexpected(std::string("the names file cannot hold this entry"));
    }
    // A larger file would read as the empty map: every name would be lost.
    if (document.size() > kMaxNamesFileBytes) {
        return std::unexpected("names file " + file.string() + " would grow past " +
                               std::to_string(kMaxNamesFileBytes) + " bytes, the most a names file holds");
    }

    if (auto replaced = replace_user_file(file, document); !replaced) return std::unexpected(replaced.error());
    return names;
}

}  // namespace

fs::path browser_dir() { return home_directory().value_or(fs::path(".")) / ".vorn" / "browser"; }

fs::path names_file() { return browser_dir() / "names.toml"; }

std::expected<NameMap, std::string> parse_names(std::string_view document) {
    if (!is_valid_utf8(document)) return std::unexpected(std::string("not UTF-8 text"));
    toml::table root;
    try {
        root = toml::parse(document);
    } catch (const toml::parse_error& error) {
        return std::unexpected(describe(error));
    }
    const toml::node* names_node = root.get("names");
    if (names_node == nullptr) return NameMap{};
    const toml::table* table = names_node->as_table();
    if (table == nullptr) return std::unexpected(std::string("`names` is not a table"));

    NameMap names;
    for (const auto& [key, value] : *table) {
        const auto* origin = value.as_string();
        if (origin == nullptr) {
            return std::unexpected("the origin of \"" + std::string(key.str()) + "\" is not a string");
        }
        names.emplace(std::string(key.str()), origin->get());
    }
    return names;
}

std::string format_names(const NameMap& names) {
    std::string document = "[names]\n";
    for (const auto& [label, origin] : names) {
        document += is_bare_key(label) ? label : basic_string(label);
        document += " = ";
        document += basic_string(origin);
        document += '\n';
    }
    return document;
}

NameMap load_names() {
    auto content = read_whole_file(names_file(), kMaxNamesFileBytes);
    if (!content) return {};
    return parse_names(*content).value_or(NameMap{});
}

std::expected<NameMap, std::string> set_name(std::string_view label, std::string_view origin,
                                             std::chrono::milliseconds lock_patience) {
    auto key = label_key(label);
    if (!key) return std::unexpected(std::move(key.error()));
    const std::string value(trim(origin));
    if (!is_valid_utf8(*key) || !is_valid_utf8(value)) {
        return std::unexpected(std::string("names must be UTF-8 text"));
    }
    return update_names(
        [&](NameMap& names) {
            names[*key] = value;
            return true;
        },
        true, lock_patience);
}

std::expected<NameMap, std::string> remove_name(std::string_view label, std::chrono::milliseconds lock_patience) {
    auto key = label_key(label);
    if (!key) return std::unexpected(std::move(key.error()));
    return update_names([&](NameMap& names) { return names.erase(*key) > 0; }, false, lock_patience);
}

Json names_to_json(const NameMap& names) {
    Json pairs = Json::array();
    for (const auto& [label, origin] : names) pairs.push_back(Json::array({label, origin}));
    return pairs;
}

}  // namespace nolt
