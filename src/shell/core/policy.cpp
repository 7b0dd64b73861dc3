/*
 * Answers permission questions from its arguments alone, keeping no state. decide_navigation first
 * separates requests that want to leave the window from those that stay in it, then applies
 * is_external_scheme to the former and is_same_origin to the latter.
 */
#include "policy.h"

#include <algorithm>
#include <array>

namespace nolt::shell {

namespace {

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
               auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
               return low(x) == low(y);
           });
}

// Gives an empty view when there is no colon, nothing before it, or a character there that no
// scheme may hold, as in "/a:b". An empty scheme equals no entry of kSchemes.
std::string_view scheme_of(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    const std::string_view scheme = uri.substr(0, colon);
    const bool valid = std::ranges::all_of(scheme, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    });
    return valid ? scheme : std::string_view{};
}

}  // namespace

bool access_allows(std::span<const std::string_view> allowed, std::string_view op) {
    // An exact, case-sensitive match; an empty list grants nothing.
    return std::ranges::find(allowed, op) != allowed.end();
}

bool is_external_scheme(std::string_view uri) {
    static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
    const std::string_view scheme = scheme_of(uri);
    return std::ranges::any_of(kSchemes, [&](std::string_view s) { return iequal(s, scheme); });
}

bool is_same_origin(std::string_view uri, std::string_view origin) {
    if (uri.size() < origin.size() || !iequal(uri.substr(0, origin.size()), origin)) return false;
    if (uri.size() == origin.size()) return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

Navigation decide_navigation(const NavigationRequest& request, std::string_view app_origin) {
    const bool wants_outside = request.new_window || request.ctrl_or_shift;
    // This branch never answers Allow, so even an address on the app's own origin is not loaded
    // when a new window is asked for.
    if (wants_outside) {
        if (request.user_click && is_external_scheme(request.uri)) return Navigation::OpenExternally;
        return Navigation::Refuse;
    }
    return is_same_origin(request.uri, app_origin) ? Navigation::Allow : Navigation::Refuse;
}

}  // namespace nolt::shell
