#pragma once

// Where the browser's outside services are, read from the environment at
// each use: nothing here is cached, so a changed variable takes effect on
// the next call.
#include <optional>
#include <string>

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

}  // namespace nolt
