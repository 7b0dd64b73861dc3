// What the window sees of the pointer and the keyboard on their way to the
// page: the pointer's presses, motions and releases, for the moves and
// resizes the page asks for, and the keys typed before the interface can
// take them, which the window keeps (EarlyKeys).
#include <utility>

#include "shell.h"

namespace nolt::shell {

namespace {

// Follows the pointer on its way to the page: the last press, so that a move
// or resize the page asks for starts with the real pointer event, and the
// motions and releases that decide whether a requested move begins. Every
// event goes on to the webview untouched.
gboolean on_pointer_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE && type != GDK_MOTION_NOTIFY) return FALSE;
    double x = 0;
    double y = 0;
    if (!gdk_event_get_position(event, &x, &y)) return FALSE;  // surface coordinates
    if (type == GDK_MOTION_NOTIFY) {
        if (shell.window_move.motion(x, y) == MoveStep::Begin) begin_window_move(shell, gdk_event_get_time(event));
        return FALSE;
    }
    const int button = static_cast<int>(gdk_button_event_get_button(event));
    if (type == GDK_BUTTON_RELEASE) {
        shell.window_move.release(button);
        return FALSE;
    }
    shell.last_press = PointerPress{gdk_event_get_device(event), button, x, y, gdk_event_get_time(event)};
    shell.window_move.press(button, x, y);
    return FALSE;
}

// A move begins past the same distance as GTK's own drags and title bars.
double drag_threshold(GtkWidget* widget) {
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
    return threshold;
}

// A page that never asks for the keys kept (the fallback page, a script that
// failed) gets the keyboard back this long after its load finished; what was
// kept is dropped.
constexpr guint kEarlyKeysLimitMs = 5000;

// Capturing on the window, ahead of the view: while the window keeps keys,
// none reaches the page (modifier presses included), so none can arrive
// ahead of the ones kept.
gboolean on_key_pressed(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    if (!shell.early_keys.holding()) return FALSE;
    const char* name = gdk_keyval_name(keyval);
    if (auto key = dom_key(name != nullptr ? name : "", gdk_keyval_to_unicode(keyval))) {
        shell.early_keys.keep(TypedKey{std::move(*key), (state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0,
                                       (state & GDK_ALT_MASK) != 0, (state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0});
    }
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
    g_timeout_add_once(
        kEarlyKeysLimitMs, +[](gpointer shell) { static_cast<Shell*>(shell)->early_keys.hand_over(); }, data);
}

void keep_early_keys(Shell& shell) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key_pressed), &shell);
    gtk_widget_add_controller(GTK_WIDGET(shell.window), keys);
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
}

void follow_pointer(Shell& shell) {
    shell.window_move = WindowMoveTracker(drag_threshold(GTK_WIDGET(shell.window)));
    GtkEventController* pointer = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
    g_signal_connect(pointer, "event", G_CALLBACK(on_pointer_event), &shell);
    gtk_widget_add_controller(GTK_WIDGET(shell.view), pointer);
}

}  // namespace

void watch_input(Shell& shell) {
    keep_early_keys(shell);
    follow_pointer(shell);
}

}  // namespace nolt::shell
