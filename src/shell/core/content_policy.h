#pragma once

// The rules of the realm content views, apart from GTK: which realm label
// may name a folder of its own, which addresses lie within a realm, how such
// an address reads in the omnibox, where each navigation a content page
// starts may go, and which keys the chrome keeps while a page has focus.
// Pure: the content module feeds them what WebKit reports.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "early_keys.h"

namespace nolt::shell {

// Whether `url` lies within the realm at `base` (which ends with "/"): it
// starts with `base` (scheme and host compared without regard to case), or
// it is `base` without its last "/". An address whose path holds a "." or
// ".." segment (plain or percent-encoded) is never within: the web engine
// would resolve it elsewhere. A `base` without a trailing "/" contains
// nothing.
bool is_within_base(std::string_view url, std::string_view base);

// How the omnibox shows `url` of the realm `label` at `base`:
// "vorn://<label>.vorn/" followed by whatever follows `base` in `url` (path,
// query, fragment). Nothing when `url` is not within the base.
std::optional<std::string> display_address(std::string_view url, std::string_view base, std::string_view label);

// The page area: where the interface leaves room for a content view, in the
// interface view's coordinates (CSS pixels at zoom 1).
struct PageArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const PageArea&) const = default;
};

// Whether a pointer at (x, y) belongs to the interface view, which lies over
// the whole window: everywhere, except inside the page area while a content
// view is shown there and no interface overlay (a popover, menu or dialog)
// is open. Edges: the area's left and top edges are inside, its right and
// bottom edges outside.
bool interface_takes_point(double x, double y, const PageArea& area, bool content_shown, bool overlay_open);

// Whether the content layer, views and all, steps aside for a pointer at
// (x, y): while a modal overlay is open (a popover: a click outside closes
// it), everywhere; while only overlays that leave the page usable are open
// (the find bar), inside their rectangles only; else nowhere. Rectangles
// hold their left and top edges, not their right and bottom ones.
bool layer_steps_aside(double x, double y, bool overlay_open, bool modal, const std::vector<PageArea>& rects);

// Where one navigation a content page starts may go.
struct ContentNavigation {
    std::string_view uri;
    std::string_view base;     // the realm's base, ending with "/"
    std::string_view gateway;  // the gateway the realm came through ("" for a local origin), ending with "/"
    bool main_frame = true;    // false: a subframe's own navigation
    bool new_window = false;   // target "_blank" or window.open
    bool redirect = false;     // the server's redirect of a load already under way
    bool user_click = false;   // the user's primary click (or a window.open that click ran)
};

enum class ContentVerdict {
    Stay,       // load it in the view
    OpenRealm,  // refused in the view; the interface opens another realm in the tab
    NewTab,     // refused in the view; the interface opens a new tab of this realm
    External,   // refused in the view; handed to the system's handler
    Refuse,     // refused, and nothing else happens
};

struct ContentDecision {
    ContentVerdict verdict = ContentVerdict::Refuse;
    // OpenRealm: a `vorn:` link as typed input, or another realm of the
    // same gateway by its label and address.
    std::string input{};
    std::string label{};
    std::string url{};  // OpenRealm (gateway realm) and NewTab: the address to open
};

// Same realm in the main frame stays; another realm of the gateway or a
// `vorn:` link opens that realm in the tab; http, https, mailto and tel
// elsewhere go to the system for the user's click and are refused for
// anything else; a new window to the same realm becomes a new tab; a
// redirect stays only within the realm. Subframes load http, https,
// about:blank and about:srcdoc; every other scheme, anywhere, is refused.
ContentDecision decide_content_navigation(const ContentNavigation& request);

// How the window names where a link of the realm `label` at `base` leads
// while the pointer is on it: a link within the realm, or to another realm
// of `gateway` (empty: none), as its vorn address, as the omnibox would
// show it; anything else as the engine resolved it.
std::string link_destination(std::string_view link, std::string_view base, std::string_view label,
                             std::string_view gateway);

// Where a link clicked by the user opens: with the middle button, or with
// Ctrl held, in a new tab, in the background unless Shift is held too, as
// in every browser; else where it was clicked.
enum class LinkOpening { Here, NewTab, BackgroundTab };
LinkOpening link_opening(unsigned mouse_button, bool ctrl, bool shift);

// The chrome's shortcuts, which a page with focus never sees: Ctrl+L, T, W,
// R, Q (with or without Shift: Ctrl+Shift+T reopens a closed tab), F,
// Ctrl+1…9, Ctrl+Tab and Ctrl+Shift+Tab, Ctrl+PageUp/PageDown, the zoom keys
// Ctrl+plus (or =), Ctrl+minus and Ctrl+0, Alt+Left/Right, Alt+D and F6
// (the address field, as Ctrl+L), F3 and F5 (each with Shift too, as
// Ctrl+Shift+R and Shift+F5 reload past the cache).
// Answers the key as the interface's keyboard events
// name it, or nothing for a key the page keeps (Escape included: it stops a
// load natively, see the content module).
std::optional<TypedKey> chrome_shortcut(std::string_view keyval_name, char32_t character, bool ctrl, bool shift,
                                        bool alt);

}  // namespace nolt::shell
