// The window's close, however it is asked for: the interface is given a
// moment to finish what it does as it goes (the tabs written to disk), so a
// change made just before the close is not lost.
#include "shell.h"

namespace nolt::shell {

namespace {

// How long a closing window waits for its interface; an interface that is
// stuck or gone does not keep the window.
constexpr guint kCloseGraceMs = 1500;

void destroy_window(Shell& shell) {
    if (shell.window != nullptr) gtk_window_destroy(shell.window);
}

void on_interface_finished(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    g_clear_error(&error);
    destroy_window(*static_cast<Shell*>(data));
}

}  // namespace

void close_main_window(Shell& shell) {
    if (shell.window == nullptr || shell.closing) return;
    shell.closing = true;
    // Gone from the screen at once; the process follows when the interface is done.
    gtk_widget_set_visible(GTK_WIDGET(shell.window), FALSE);
    if (shell.view == nullptr) {
        destroy_window(shell);
        return;
    }
    g_timeout_add_once(
        kCloseGraceMs, +[](gpointer data) { destroy_window(*static_cast<Shell*>(data)); }, &shell);
    webkit_web_view_call_async_javascript_function(shell.view,
                                                   "return window.__NOLT__ ? window.__NOLT__.closing() : null;", -1,
                                                   nullptr, nullptr, nullptr, nullptr, on_interface_finished, &shell);
}

void watch_close(Shell& shell) {
    g_signal_connect(shell.window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                         close_main_window(*static_cast<Shell*>(data));
                         return TRUE;
                     }),
                     &shell);
}

}  // namespace nolt::shell
