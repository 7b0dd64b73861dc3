#pragma once

// Where the browser's outside services are, read from the environment at
// each use: nothing here is cached, so a changed variable takes effect on
// the next call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolt {

// VORN_REGISTRY_URL, else (only when that is unset or not valid UTF-8)
// VORN_SITE_URL, trimmed and without trailing "/"; the built-in default when
// neither leaves any text. Never empty.
std::string registry_base();

// The gateway base URL from VORN_GATEWAY_URL, trimmed, or nothing when it is
// unset, blank or not valid UTF-8.
std::optional<std::string> browser_config();

// Host of the built-in default registry site, as named in refusals.
std::string default_registry_host();

// Set by the browser for its own web engine at start-up, before any thread
// runs (the web process reads it when it starts): the interface's script
// runs without JavaScriptCore's JIT tiers, which cost the web process about
// 10 MB and gain a small interface nothing visible. A value the user set
// stays.
inline constexpr std::string_view kEngineJitVariable = "JSC_useJIT";
inline constexpr std::string_view kEngineJitValue = "false";

// `env` (NAME=value entries, ending with a null pointer) without the
// variables above, ending with a null pointer: the environment for programs
// the browser opens for the user, which must run as if started by the user.
std::vector<char*> environment_for_opened_programs(char* const* env);

}  // namespace nolt
