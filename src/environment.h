#pragma once

// The browser and its environment: where its outside services are (read at
// each use: nothing here is cached, so a changed variable takes effect on
// the next call), and the variables it sets for its own toolkit and web
// engine, which the programs it opens for the user do not inherit.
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

// Sets `name` to `value` for this process and the processes its toolkit and
// web engine start, unless the user has set it already. Call only before any
// thread starts: setting the environment races with threads reading it.
// Returns whether it set the variable.
bool set_for_this_browser(std::string_view name, std::string_view value);

// `env` (NAME=value entries, ending with a null pointer) without the
// variables set_for_this_browser set, ending with a null pointer: the
// environment for programs the browser opens for the user, which must run as
// if the user had started them.
std::vector<char*> environment_for_opened_programs(char* const* env);

// The names set_for_this_browser set, in the order it set them.
const std::vector<std::string>& variables_set_for_this_browser();

}  // namespace nolt
