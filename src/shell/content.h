#pragma once

// Realm content: one native web view per content tab, in a layer over the
// interface's page area (see layers.cpp for the window's layers). Content views share a web context of their own (no `nolt`
// or `ipc` scheme, no message handler, no script of ours) and a persistent
// network session per realm label, so that one realm never reads another's
// storage nor the interface's. Everything here runs on the main thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"

namespace nolt::shell {

struct Shell;

// layers.cpp
// The layer that holds the content views: it asks for no size of its own,
// gives the shown view the page area, clamped to its own allocation, and
// takes the pointer only where the content should (interface_takes_point).
GtkWidget* content_layer_new(Shell& shell);
// The layer over the content that draws `interface` again, clipped to the
// rectangles of its open overlays while a content view is shown; it takes
// no input.
GtkWidget* overlay_mirror_new(Shell& shell, GtkWidget* interface);

// content.cpp
// The window's content layer and, over it, the mirror of the interface's
// overlays; call once, while the window is made.
GtkWidget* create_content_layer(Shell& shell);
GtkWidget* create_overlay_mirror(Shell& shell);
// Watches the keys typed while a content view has focus: the chrome's
// shortcuts go to the interface (event "content.shortcut"), Escape stops a
// load. Call once, with the window made.
void watch_content_keys(Shell& shell);
// Destroys every content view (their web processes end); the window is
// going.
void close_all_content(Shell& shell);

// What the layers need to know: whether a content view is shown, the page
// area and whether an interface overlay is open.
bool content_shown(const Shell& shell);
bool interface_takes(const Shell& shell, double x, double y);
// The shown content view, or null.
WebKitWebView* shown_content_view(const Shell& shell);
// The content tab that shows `view`: its id and realm label; nothing for a
// view that is no content tab's (any longer).
struct ContentTabRef {
    std::string id;
    std::string label;
};
std::optional<ContentTabRef> content_tab_of(const Shell& shell, WebKitWebView* view);
// The view of content tab `tab`, or null when it has none.
WebKitWebView* content_view_of(Shell& shell, std::string_view tab);
// Where the shown view goes in the layer.
graphene_rect_t content_area(const Shell& shell);
// Where the interface's open overlays are, in the window's layout
// coordinates, each with its corners' radius (empty while none is open).
std::vector<GskRoundedRect> overlay_rects(const Shell& shell);

// The realm label of a tab's content view; nothing when the tab has none.
std::optional<std::string> content_label(const Shell& shell, std::string_view tab);
// Every content view of realm `label`, with its tab's id.
std::vector<std::pair<std::string, WebKitWebView*>> content_views_of(const Shell& shell, std::string_view label);

// content_icons.cpp
// `icon` as a "data:image/png;base64," address of a PNG encoded from the
// decoded image; nothing for no icon, or one whose PNG is over 64 KiB.
std::optional<std::string> icon_data_url(GdkTexture* icon);

// zoom.cpp
// Gives a new view of `label` the realm's remembered zoom and reports it
// ("content.zoom"). A zoom file that cannot be read is logged, and 100 % holds.
void zoom_new_view(Shell& shell, const std::string& tab, const std::string& label, WebKitWebView* view);
// "content.zoom" {tab, percent}: the zoom of the tab's realm, 30 to 300 %,
// remembered and applied to every view of that realm, each reported.
std::expected<Json, std::string> content_zoom(Shell& shell, const Json& args);

using ContentOp = std::expected<Json, std::string> (*)(Shell&, const Json&);
// The "content.*" shell operations, for the operations table. Each answers
// null or an error text; none throws.
const std::vector<std::pair<std::string_view, ContentOp>>& content_operations();

// The operations that exist only for tests and benchmarks (NOLT_BENCH=1):
// "bench.content_eval" {tab, script} runs `script` (a function body) in a
// tab's content view and answers its result as text; "bench.content_crash"
// {tab} ends the tab's web process; "bench.window_pixels" {points: [[x, y]]}
// answers the colour ("#rrggbb") the window draws at each point;
// "bench.content_times" {tab} answers, in monotonic ms (null for not yet),
// when the tab's last content.open came ("request"), the first commit after
// it ("commit"), the first frame after that commit that drew the tab's page
// ("painted"), its last content.show ("show") and the first frame after it
// that drew its page ("shown"). A frame draws the page when the view is
// shown and its drawing holds the image its web process sent;
// "bench.content_views" {} answers the tabs with a live view ("live") and
// the discarded ones ("discarded"); "bench.last_menu" {} the last
// right-click menu asked for (last_menu_report in shell.h).
// Returns false for any other name; else `reply` is called once, perhaps
// later, on the main thread.
using ContentReply = std::function<void(std::expected<Json, std::string>)>;
bool run_test_content_op(Shell& shell, std::string_view op, const Json& args, ContentReply reply);

}  // namespace nolt::shell
