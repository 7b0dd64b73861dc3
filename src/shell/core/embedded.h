#pragma once

// The fixed configuration and the front end, compiled into the executable
// by the build's generator (src/shell/embed) from config/ and the built
// interface. Nothing here is read from disk at start.
#include <span>
#include <string_view>

#include "assets.h"

namespace nolt::shell {

struct AppIdentity {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
};

struct WindowConfig {
    std::string_view label;
    std::string_view url;
    std::string_view title;
    int width;
    int height;
    int min_width;
    int min_height;
    int buttons_x;
    int buttons_y;
};

struct AppConfig {
    AppIdentity identity;
    WindowConfig window;
    std::span<const std::string_view> deep_link_schemes;
    std::string_view content_security_policy;  // with the inline-script hashes
    std::span<const std::string_view> access;  // shell operations the window may call
    std::span<const EmbeddedAsset> assets;     // sorted by path
    std::string_view page_script;              // injected before any page script
};

const AppConfig& app_config();

}  // namespace nolt::shell
