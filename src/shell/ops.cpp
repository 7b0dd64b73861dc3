// The shell's own facilities as the page sees them ("shell:<group>.<op>").
// The access table is checked before any of these runs; some operations
// exist here only so that a refusal is a policy decision, not an accident
// of what happens to be implemented.
#include <functional>
#include <map>

#include "core/policy.h"
#include "shell.h"

namespace nolt::shell {

namespace {

using OpResult = std::expected<Json, std::string>;
using Op = std::function<OpResult(Shell&, const Json&)>;

// Null in three cases: no window, a window not yet realized (GTK creates the surface then), or a
// surface that is not a toplevel. Callers treat all three alike, so check the answer before any
// gdk_toplevel call.
GdkToplevel* toplevel_of(Shell& shell) {
    if (shell.window == nullptr) return nullptr;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(shell.window));
    return surface != nullptr && GDK_IS_TOPLEVEL(surface) ? GDK_TOPLEVEL(surface) : nullptr;
}

// The flag is read from the surface, so a window that has no surface yet answers false, not an
// error.
bool has_state(Shell& shell, GdkToplevelState flag) {
    GdkToplevel* toplevel = toplevel_of(shell);
    return toplevel != nullptr && (gdk_toplevel_get_state(toplevel) & flag) != 0;
}

// One refusal shared by the operations that need the window, its surface or the view, so the page
// sees the same text whichever of them is absent.
OpResult no_window() { return std::unexpected(std::string("window main does not exist")); }

// A missing key and a value of another type both give nullopt: {"url": 5} reads like {}. An empty
// string counts as given, so a caller that cannot use one must test for it, as reveal_item does.
std::optional<std::string> string_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// The move begins now, or once the pointer has left the drag threshold with
// the button held (see WindowMoveTracker); never for a press already over.
OpResult start_dragging(Shell& shell, const Json&) {
    // Tested before the tracker is asked, so that no move is requested of it when there is no
    // surface to carry one out.
    if (toplevel_of(shell) == nullptr) return no_window();
    const auto step = shell.window_move.request();
    if (!step) return std::unexpected(step.error());
    // Any other step is a success too: the page gets null now, and on_pointer_event begins the
    // move when a later motion answers Begin. No event is at hand here, hence GDK_CURRENT_TIME;
    // the pointer path passes the time of the motion.
    if (*step == MoveStep::Begin) begin_window_move(shell, GDK_CURRENT_TIME);
    return Json(nullptr);
}

// Unlike a move, a resize goes to GDK at once, without the tracker or its threshold. Edge names
// match exactly, case included: "NorthEast" is found, "northeast" is refused.
OpResult start_resize_dragging(Shell& shell, const Json& args) {
    static const std::map<std::string, GdkSurfaceEdge> kEdges{{"North", GDK_SURFACE_EDGE_NORTH},
                                                              {"South", GDK_SURFACE_EDGE_SOUTH},
                                                              {"East", GDK_SURFACE_EDGE_EAST},
                                                              {"West", GDK_SURFACE_EDGE_WEST},
                                                              {"NorthEast", GDK_SURFACE_EDGE_NORTH_EAST},
                                                              {"NorthWest", GDK_SURFACE_EDGE_NORTH_WEST},
                                                              {"SouthEast", GDK_SURFACE_EDGE_SOUTH_EAST},
                                                              {"SouthWest", GDK_SURFACE_EDGE_SOUTH_WEST}};
    GdkToplevel* toplevel = toplevel_of(shell);
    if (toplevel == nullptr) return no_window();
    // A missing or non-string edge becomes "", which is not in the table, so it ends in the same
    // refusal as an unknown name.
    const auto edge = kEdges.find(string_arg(args, "edge").value_or(""));
    if (edge == kEdges.end()) return std::unexpected(std::string("unknown resize edge"));
    // on_pointer_event records this press. GDK wants the device, button, position and time of a
    // real event, and the position is already in surface coordinates, as the call below expects.
    const PointerPress& press = shell.last_press;
    if (press.device == nullptr) return std::unexpected(std::string("no pointer press to resize the window with"));
    gdk_toplevel_begin_resize(toplevel, edge->second, press.device, press.button, press.x, press.y, press.time);
    return Json(nullptr);
}

// A plain function pointer, so GTK's own functions fit as they are and a lambda fits if it
// captures nothing. The window is not touched after the action, since gtk_window_close may destroy
// it. The null answer means the request was made, not that the window manager has followed it.
OpResult window_action(Shell& shell, void (*action)(GtkWindow*)) {
    if (shell.window == nullptr) return no_window();
    action(shell.window);
    return Json(nullptr);
}

OpResult open_url(Shell& shell, const Json& args) {
    const auto url = string_arg(args, "url");
    if (!url) return std::unexpected(std::string("open_url needs a url string"));
    // Whatever the access table allowed, an address reaches launch_default only past this test on
    // its scheme.
    if (!is_external_scheme(*url)) {
        return std::unexpected("scheme of " + *url + " is not allowed; only http, https, mailto and tel");
    }
    (void)shell;
    launch_default(url->c_str());
    return Json(nullptr);
}

// `file` and `folder` each own one reference. For a directory both name the same object, and the
// extra g_object_ref keeps the two unrefs at the end balanced. A return added in between must
// release what is held by then.
OpResult reveal_item(Shell& shell, const Json& args) {
    const auto path = string_arg(args, "path");
    if (!path || path->empty()) return std::unexpected(std::string("reveal_item needs a path string"));
    GFile* file = g_file_new_for_path(path->c_str());
    // Blocks on the file system. Symbolic links are followed, so one whose target is gone counts
    // as missing.
    if (!g_file_query_exists(file, nullptr)) {
        g_object_unref(file);
        return std::unexpected("no such file or folder: " + *path);
    }
    (void)shell;
    // A folder opens itself; a file opens the folder that holds it.
    GFile* folder = g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY
                        ? G_FILE(g_object_ref(file))
                        : g_file_get_parent(file);
    char* uri = g_file_get_uri(folder);
    launch_default(uri);
    g_free(uri);
    g_object_unref(folder);
    g_object_unref(file);
    return Json(nullptr);
}

// Serves event.emit and event.emit_to alike: only "event" and "payload" are read, so a target
// passed along has no effect here. An absent payload is sent as null.
OpResult emit_from_page(Shell& shell, const Json& args) {
    const auto event = string_arg(args, "event");
    if (!event) return std::unexpected(std::string("emit needs an event name"));
    const auto payload = args.find("payload");
    emit_event(shell, *event, payload == args.end() ? Json(nullptr) : *payload);
    return Json(nullptr);
}

// Both tables are built on the first call and live until the program ends, so the returned
// reference stays valid. std::less<> lets run_shell_op look up a string_view without making a
// string of it.
const std::map<std::string, Op, std::less<>>& operations() {
    static const std::map<std::string, Op, std::less<>> kOps{
        {"app.name", [](Shell& s, const Json&) -> OpResult { return Json(s.config.identity.product_name); }},
        {"app.version", [](Shell& s, const Json&) -> OpResult { return Json(s.config.identity.version); }},
        {"app.identifier", [](Shell& s, const Json&) -> OpResult { return Json(s.config.identity.identifier); }},
        {"app.bundle_type", [](Shell&, const Json&) -> OpResult { return Json(nullptr); }},
        {"app.shell_version",
         [](Shell&, const Json&) -> OpResult {
             // These functions report the WebKit library loaded at run time, which may be newer
             // than the headers the shell was built with.
             return Json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                         "." + std::to_string(webkit_get_micro_version()));
         }},
        {"app.supports_multiple_windows", [](Shell&, const Json&) -> OpResult { return Json(false); }},

        // Listeners live in the page; the shell keeps no list of them.
        {"event.listen", [](Shell&, const Json&) -> OpResult { return Json(nullptr); }},
        {"event.unlisten", [](Shell&, const Json&) -> OpResult { return Json(nullptr); }},
        {"event.emit", emit_from_page},
        {"event.emit_to", emit_from_page},

        {"deep_link.get_current",
         [](Shell& s, const Json&) -> OpResult {
             // No links answer null, not an empty array. The list is only read, so asking again
             // gives the same links.
             return s.launch_links.empty() ? Json(nullptr) : Json(s.launch_links);
         }},
        {"deep_link.register", [](Shell&, const Json&) -> OpResult { return Json(nullptr); }},
        {"deep_link.unregister", [](Shell&, const Json&) -> OpResult { return Json(nullptr); }},

        {"opener.open_url", open_url},
        {"opener.reveal_item", reveal_item},

        {"window.start_dragging", start_dragging},
        {"window.start_resize_dragging", start_resize_dragging},
        {"window.toggle_maximize", [](Shell& s, const Json&) { return window_action(s, toggle_maximize); }},
        {"window.set_focus", [](Shell& s, const Json&) { return window_action(s, gtk_window_present); }},
        {"window.show",
         [](Shell& s, const Json&) {
             // Wrapped because gtk_widget_set_visible takes a widget and a flag, which does not
             // fit window_action's signature.
             return window_action(s, [](GtkWindow* w) { gtk_widget_set_visible(GTK_WIDGET(w), TRUE); });
         }},
        {"window.unminimize", [](Shell& s, const Json&) { return window_action(s, gtk_window_unminimize); }},
        {"window.minimize", [](Shell& s, const Json&) { return window_action(s, gtk_window_minimize); }},
        {"window.close", [](Shell& s, const Json&) { return window_action(s, gtk_window_close); }},
        {"window.set_title",
         [](Shell& s, const Json& args) -> OpResult {
             if (s.window == nullptr) return no_window();
             // A missing title clears the present one; it is not refused.
             gtk_window_set_title(s.window, string_arg(args, "title").value_or("").c_str());
             return Json(nullptr);
         }},
        {"window.inner_size",
         [](Shell& s, const Json&) -> OpResult {
             if (s.view == nullptr) return no_window();
             // Sizes are in GTK's logical pixels, not device pixels: a width of 800 at scale
             // factor 2 covers 1600 device pixels.
             return size_json(gtk_widget_get_width(GTK_WIDGET(s.view)), gtk_widget_get_height(GTK_WIDGET(s.view)));
         }},
        {"window.outer_size",
         [](Shell& s, const Json&) -> OpResult {
             if (s.window == nullptr) return no_window();
             return size_json(gtk_widget_get_width(GTK_WIDGET(s.window)), gtk_widget_get_height(GTK_WIDGET(s.window)));
         }},
        {"window.is_maximized",
         [](Shell& s, const Json&) -> OpResult { return Json(s.window && gtk_window_is_maximized(s.window)); }},
        {"window.is_minimized",
         [](Shell& s, const Json&) -> OpResult { return Json(has_state(s, GDK_TOPLEVEL_STATE_MINIMIZED)); }},
        {"window.is_fullscreen",
         [](Shell& s, const Json&) -> OpResult { return Json(s.window && gtk_window_is_fullscreen(s.window)); }},
        {"window.is_focused",
         [](Shell& s, const Json&) -> OpResult { return Json(s.window && gtk_window_is_active(s.window)); }},
        {"window.is_visible",
         [](Shell& s, const Json&) -> OpResult {
             // This is the widget's own flag: a minimized window still counts as visible.
             return Json(s.window && gtk_widget_get_visible(GTK_WIDGET(s.window)));
         }},
        {"window.is_decorated", [](Shell&, const Json&) -> OpResult { return Json(true); }},
        {"window.is_resizable",
         [](Shell& s, const Json&) -> OpResult { return Json(s.window && gtk_window_get_resizable(s.window)); }},
        {"window.is_maximizable", [](Shell&, const Json&) -> OpResult { return Json(true); }},
        {"window.is_minimizable", [](Shell&, const Json&) -> OpResult { return Json(true); }},
        {"window.is_closable", [](Shell&, const Json&) -> OpResult { return Json(true); }},
        {"window.title",
         [](Shell& s, const Json&) -> OpResult {
             // GTK returns null while no title is set, and a string cannot be built from null,
             // hence the "" below.
             const char* title = s.window ? gtk_window_get_title(s.window) : nullptr;
             return Json(title ? title : "");
         }},
        {"window.scale_factor",
         [](Shell& s, const Json&) -> OpResult {
             // GTK gives a whole number here, rounding a fractional scale up: 1.5 reads as 2.
             return Json(s.window ? gtk_widget_get_scale_factor(GTK_WIDGET(s.window)) : 1);
         }},
        {"window.theme",
         [](Shell&, const Json&) -> OpResult {
             gboolean dark = FALSE;
             g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
             return Json(dark ? "dark" : "light");
         }},
        {"webview.webview_size",
         [](Shell& s, const Json&) -> OpResult {
             if (s.view == nullptr) return no_window();
             return size_json(gtk_widget_get_width(GTK_WIDGET(s.view)), gtk_widget_get_height(GTK_WIDGET(s.view)));
         }},
        {"bench.payload",
         [](Shell&, const Json& args) -> OpResult {
             // Without "bytes" the answer is an empty string.
             const auto bytes = args.value("bytes", 0);
             // The limit itself is accepted: 64 << 20 is 67108864, and 67108865 is refused. The
             // test has to precede the cast to size_t, which would turn a negative count into a
             // huge one.
             if (bytes < 0 || bytes > (64 << 20)) return std::unexpected(std::string("bytes out of range"));
             return Json(std::string(static_cast<std::size_t>(bytes), 'x'));
         }},
        {"webview.get_all_webviews",
         [](Shell& s, const Json&) -> OpResult {
             return Json::array({Json{{"label", s.config.window.label}}});
         }},
    };
    // The table above joined with the content operations, once. emplace leaves an existing entry
    // alone, so a name present in both keeps the operation defined here.
    static const std::map<std::string, Op, std::less<>> kAllOps = [] {
        auto all = kOps;
        for (const auto& [name, op] : content_operations()) all.emplace(std::string(name), op);
        return all;
    }();
    return kAllOps;
}

}  // namespace

// Asks the window for its state instead of keeping a flag, so a maximize done by other means, such
// as the window manager, is counted.
void toggle_maximize(GtkWindow* window) {
    if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
}

// Reached from start_dragging and from on_pointer_event. When a condition fails it returns
// silently, so neither caller learns whether the move began.
void begin_window_move(Shell& shell, guint32 time) {
    GdkToplevel* toplevel = toplevel_of(shell);
    const PointerPress& press = shell.last_press;
    if (toplevel == nullptr || press.device == nullptr) return;
    // The page's request and the release race each other: a move begun
    // after the release would leave the window following a free pointer
    // (or, without a window manager, the pointer grabbed). Ask the pointer.
    const int button = shell.window_move.button();
    // Starts empty, so the button counts as released unless GDK reports it held.
    GdkModifierType state{};
    gdk_surface_get_device_position(GDK_SURFACE(toplevel), press.device, nullptr, nullptr, &state);
    // GDK has masks for buttons 1 to 5 only, and the range test comes first because button 0 would
    // shift by -1. Button 3 shifts the first mask by 2, which gives GDK_BUTTON3_MASK.
    if (button < 1 || button > 5 || (state & (GDK_BUTTON1_MASK << (button - 1))) == 0) return;
    // The position is that of the press, not of the motion that passed the threshold: pressed at x
    // = 100 and begun at x = 109, the move is still given 100, the point the user took hold of.
    gdk_toplevel_begin_move(toplevel, press.device, button, shell.window_move.press_x(), shell.window_move.press_y(),
                            time);
}

// An unknown name is an error for the page, not an exception. Arguments that are not an object,
// null included, become {}, so each operation may look up keys without testing the type first.
std::expected<Json, std::string> run_shell_op(Shell& shell, std::string_view op, const Json& args) {
    const auto& ops = operations();
    const auto it = ops.find(op);
    if (it == ops.end()) return std::unexpected("shell operation " + std::string(op) + " is not available");
    return it->second(shell, args.is_object() ? args : Json::object());
}

void bring_window_forward(Shell& shell) {
    if (shell.window == nullptr) return;
    gtk_window_unminimize(shell.window);
    gtk_window_present(shell.window);
    gtk_widget_set_visible(GTK_WIDGET(shell.window), TRUE);
}

}  // namespace nolt::shell
