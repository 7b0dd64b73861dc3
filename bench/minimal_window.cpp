// The yardstick for the start-up and memory benchmarks: the smallest
// WebKitGTK 6.0 window we can write, loading a one-line page. Like nolt
// under NOLT_BENCH=1, it prints "first-paint <wall-clock ms>" on the first
// frame drawn after the page has loaded.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>

namespace {

void on_after_paint(GdkFrameClock* clock, gpointer) {
    std::printf("first-paint %lld\n", static_cast<long long>(g_get_real_time() / 1000));
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), nullptr);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view));
    if (clock == nullptr) return;
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

void activate(GtkApplication* app, gpointer) {
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>hello</p>", nullptr);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    const int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
