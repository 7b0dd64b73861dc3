/*
 * Looks up service addresses in the process environment, trimming what it finds and falling back
 * to a built-in value or to nothing. Setting and filtering variables meet in one shared list of
 * names: set_for_this_browser adds a name once setenv has succeeded, and
 * environment_for_opened_programs drops the entries whose names are listed.
 */
#include "environment.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "defaults.h"
#include "text.h"

namespace nolt {

namespace {

// Trims before stripping, so "host/x// " gives "host/x"; a lone "/" gives nothing, which sends
// registry_base to the default.
std::optional<std::string> without_trailing_slashes(std::string_view value) {
    std::string_view v = trim(value);
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    if (v.empty()) return std::nullopt;
    return std::string(v);
}

// Written only before any thread starts, read afterwards.
std::vector<std::string>& own_variables() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

std::string registry_base() {
    // A set-but-blank VORN_REGISTRY_URL deliberately does not fall through.
    std::optional<std::string> value = env_text("VORN_REGISTRY_URL");
    if (!value) value = env_text("VORN_SITE_URL");
    if (value) {
        if (auto base = without_trailing_slashes(*value)) return *base;
    }
    return std::string(kDefaultRegistryBase);
}

std::optional<std::string> browser_config() {
    const auto value = env_text("VORN_GATEWAY_URL");
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string default_registry_host() {
    std::string_view base = kDefaultRegistryBase;
    if (const auto scheme = base.find("://"); scheme != std::string_view::npos) {
        base.remove_prefix(scheme + 3);
    }
    return std::string(base.substr(0, base.find_first_of("/?#")));
}

bool set_for_this_browser(std::string_view name, std::string_view value) {
    const std::string key(name);
    // A variable set to empty text also counts as set. A second call for the same name stops here
    // too, so the list holds no duplicates.
    if (std::getenv(key.c_str()) != nullptr) return false;
    if (::setenv(key.c_str(), std::string(value).c_str(), 0) != 0) return false;
    own_variables().push_back(key);
    return true;
}

const std::vector<std::string>& variables_set_for_this_browser() { return own_variables(); }

std::vector<char*> environment_for_opened_programs(char* const* env) {
    const auto set_by_browser = [](std::string_view entry) {
        return std::ranges::any_of(own_variables(), [entry](const std::string& name) {
            // With "AB" listed, "AB=1" is dropped but "ABC=1" stays. The size test keeps the index
            // in range.
            return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
        });
    };
    // Holds pointers into the strings of `env`, not copies, so those must outlive the result.
    std::vector<char*> kept;
    for (; env != nullptr && *env != nullptr; ++env) {
        if (!set_by_browser(*env)) kept.push_back(*env);
    }
    kept.push_back(nullptr);
    return kept;
}

}  // namespace nolt
