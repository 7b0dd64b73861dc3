#pragma once

// What the page may do beyond the backend's commands: which shell
// operations the access table grants, where the webview may navigate, and
// which addresses are handed to the system's default handler.
#include <span>
#include <string_view>

namespace nolt::shell {

// Shell operations travel the command bridge as "shell:<group>.<op>".
inline constexpr std::string_view kShellOpPrefix = "shell:";
// The page's own reports to the window (its drawn interface, its early
// keys, its trace phases) travel it as "page:<name>".
inline constexpr std::string_view kPageReportPrefix = "page:";

bool access_allows(std::span<const std::string_view> allowed, std::string_view op);

// http, https, mailto and tel, compared without regard to case.
bool is_external_scheme(std::string_view uri);

// True when `uri` lies within `origin` ("nolt://localhost"): same scheme and
// host (case-insensitive), followed by nothing, "/", "?" or "#".
bool is_same_origin(std::string_view uri, std::string_view origin);

enum class Navigation { Allow, OpenExternally, Refuse };

struct NavigationRequest {
    std::string_view uri;
    bool new_window;     // target "_blank" / window.open
    bool ctrl_or_shift;  // a click with Ctrl or Shift held
    bool user_click;     // started by a primary-button click (Command/Alt not held), or a
                         // window.open that such a click ran
};

// The webview stays on the app's origin. A user's click that asks for a new
// window (target "_blank", or Ctrl/Shift) on an external-scheme link goes to
// the system; everything else off the origin is refused.
Navigation decide_navigation(const NavigationRequest& request, std::string_view app_origin);

}  // namespace nolt::shell
