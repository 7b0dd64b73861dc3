// The yardstick for bench/content.mjs: a bare WebKitGTK window that opens
// web views on request, one visible at a time, as nolt's content layer
// does, with nothing of nolt's around them (no interface, no policy, no
// session per realm: the default context and network session). It reads
// commands, one a line, on its standard input:
//   open URL   a new view, shown at once, loading URL
//   show N     the N-th view opened (from 0) is the one shown
// and answers on its standard output, in monotonic milliseconds:
//   ready                               the window has drawn its own page

//   opened N REQUEST COMMIT PAINTED     view N: when "open" came, its first
//                                       commit, and the first frame after that
//                                       commit that drew its page
//   shown N SHOW SHOWN                  when "show" came, and the first frame
//                                       after it that drew view N's page
// The window's own page, in a view of its own, stands for nolt's interface:
// its web process and the network process are up before the first "open",
// as nolt's are. "Drew its page" is the definition nolt's bench.content_times uses: the
// view is shown and its drawing holds the image its web process sent.
// --size=WIDTHxHEIGHT sets the window's size (default 1180x680). Run it
// with nolt's engine switches (bench/content.mjs sets them).
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "page_drawn.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using nolt::shell::draws_page;

struct View {
    GtkWidget* widget = nullptr;
    gint64 request = 0, commit = 0, painted = 0, show = 0, shown = 0;
};

struct Window {
    GtkWidget* window = nullptr;
    GtkWidget* stack = nullptr;
    GtkWidget* home = nullptr;  // the window's own page
    std::vector<View> views;
    int shown = -1;
    bool ready = false;
    int width = 1180, height = 680;
};

double ms(gint64 us) { return static_cast<double>(us) / 1000.0; }

void on_painted(GdkFrameClock*, gpointer data) {
    const gint64 now = g_get_monotonic_time();
    auto& w = *static_cast<Window*>(data);
    if (!w.ready) {
        if (!draws_page(w.home)) return;
        w.ready = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    if (w.shown < 0) return;
    View& view = w.views[static_cast<std::size_t>(w.shown)];
    const bool first = view.commit != 0 && view.painted == 0;
    const bool shown = view.show != 0 && view.shown == 0;
    if ((!first && !shown) || !draws_page(view.widget)) return;
    if (first) {
        view.painted = now;
        std::printf("opened %d %.3f %.3f %.3f\n", w.shown, ms(view.request), ms(view.commit), ms(view.painted));
    }
    if (shown) {
        view.shown = now;
        std::printf("shown %d %.3f %.3f\n", w.shown, ms(view.show), ms(view.shown));
    }
    std::fflush(stdout);
}

void on_load(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& w = *static_cast<Window*>(data);
    for (View& view : w.views) {
        if (view.widget == GTK_WIDGET(web_view) && view.commit == 0) view.commit = g_get_monotonic_time();
    }
}

void show(Window& w, int index) {
    w.shown = index;
    gtk_stack_set_visible_child(GTK_STACK(w.stack), w.views[static_cast<std::size_t>(index)].widget);
}

void run(Window& w, const std::string& line) {
    const gint64 now = g_get_monotonic_time();
    if (line.starts_with("open ")) {
        View view;
        view.request = now;
        view.widget = webkit_web_view_new();
        g_signal_connect(view.widget, "load-changed", G_CALLBACK(on_load), &w);
        gtk_stack_add_child(GTK_STACK(w.stack), view.widget);
        w.views.push_back(view);
        show(w, static_cast<int>(w.views.size()) - 1);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view.widget), line.substr(5).c_str());
    } else if (line.starts_with("show ")) {
        const int index = std::atoi(line.c_str() + 5);
        if (index < 0 || static_cast<std::size_t>(index) >= w.views.size()) {
            std::fprintf(stderr, "content-window: no view %d\n", index);
            return;
        }
        View& view = w.views[static_cast<std::size_t>(index)];
        view.show = now;
        view.shown = 0;
        show(w, index);
    } else {
        std::fprintf(stderr, "content-window: unknown command %s\n", line.c_str());
    }
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    gchar* text = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_free(text);
        gtk_window_destroy(GTK_WINDOW(static_cast<Window*>(data)->window));
        return G_SOURCE_REMOVE;
    }
    if (text != nullptr) {
        std::string line(text, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) run(*static_cast<Window*>(data), line);
    }
    g_free(text);
    return G_SOURCE_CONTINUE;
}

void on_map(GtkWidget* widget, gpointer data) {
    g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(on_painted), data);
    gtk_widget_queue_draw(widget);
}

void activate(GtkApplication* app, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    w.window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(w.window), w.width, w.height);
    w.stack = gtk_stack_new();
    gtk_window_set_child(GTK_WINDOW(w.window), w.stack);
    w.home = webkit_web_view_new();
    gtk_stack_add_child(GTK_STACK(w.stack), w.home);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(w.home), "<!doctype html><p>home</p>", nullptr);
    g_signal_connect(w.window, "map", G_CALLBACK(on_map), &w);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &w);
    g_io_channel_unref(input);
    gtk_window_present(GTK_WINDOW(w.window));
}

}  // namespace

int main(int argc, char** argv) {
    Window w;
    // The one option: --size=WIDTHxHEIGHT of the window (the views fill it).
    if (argc > 1 && std::sscanf(argv[1], "--size=%dx%d", &w.width, &w.height) != 2) {
        std::fprintf(stderr, "usage: nolt-content-window [--size=WIDTHxHEIGHT]\n");
        return 2;
    }
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), &w);
    const int status = g_application_run(G_APPLICATION(app), argc > 0 ? 1 : 0, argv);
    g_object_unref(app);
    return status;
}
