// The yardstick for the start-up and memory benchmarks: the smallest
// WebKitGTK 6.0 window we can write, loading a one-line page. Like nolt
// under NOLT_BENCH=1, it prints "first-paint <wall-clock ms>" on the first
// frame that shows its page: here the first one drawn after the page has
// loaded (nolt also waits for its interface to say it has drawn itself, which
// a --bundle page here cannot). Under NOLT_TRACE=1 it prints the phases it
// shares with nolt.
//
// Without options it is the bare window. Each option switches on one of
// nolt's own ingredients, so that bench/startup.sh --ladder can price them
// one at a time:
//   --app-id     a unique application id on the session bus
//   --scheme     the page served by a secure, CORS-enabled custom scheme
//   --content    a user content manager with a document-start script
//   --titlebar   an empty, hidden title bar (no system title bar)
//   --overlay    an overlay with three GTK buttons over the web view
//   --html       the page given with the load, at the scheme's address, as
//                nolt gives its start document; only what it asks for
//                afterwards comes through the scheme
//   --all        all of the above
//   --bundle=DIR serve DIR (a built interface) through the scheme instead
//                of the one-line page; implies --scheme
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "trace.h"

namespace {

struct Options {
    bool app_id = false;
    bool scheme = false;
    bool content = false;
    bool titlebar = false;
    bool overlay = false;
    bool html = false;
    std::string bundle;  // empty: the one-line page
};

constexpr const char* kPage = "<!doctype html><p>hello</p>";
constexpr const char* kStartScript = "window.__bench__ = { started: performance.now() };";

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--app-id") {
            options.app_id = true;
        } else if (arg == "--scheme") {
            options.scheme = true;
        } else if (arg == "--content") {
            options.content = true;
        } else if (arg == "--titlebar") {
            options.titlebar = true;
        } else if (arg == "--html") {
            options.html = true;
        } else if (arg == "--overlay") {
            options.overlay = true;
        } else if (arg == "--all") {
            options.app_id = options.scheme = options.content = options.titlebar = options.overlay = options.html =
                true;
        } else if (arg.starts_with("--bundle=")) {
            options.bundle = std::string(arg.substr(std::strlen("--bundle=")));
            options.scheme = true;
        } else {
            std::fprintf(stderr, "nolt-minimal-window: unknown option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

void on_after_paint(GdkFrameClock* clock, gpointer) {
    nolt::trace::mark(nolt::trace::Phase::FirstPaint);
    std::printf("first-paint %lld\n", static_cast<long long>(g_get_real_time() / 1000));
    std::fflush(stdout);
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), nullptr);
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_COMMITTED) nolt::trace::mark(nolt::trace::Phase::LoadCommitted);
    if (event != WEBKIT_LOAD_FINISHED) return;
    nolt::trace::mark(nolt::trace::Phase::LoadFinished);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view));
    if (clock == nullptr) return;
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

const char* mime_of(const std::string& path) {
    static constexpr std::pair<std::string_view, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".png", "image/png"},
    };
    for (const auto& [ending, mime] : kTypes) {
        if (path.ends_with(ending)) return mime;
    }
    return "application/octet-stream";
}

// Serves the one-line page, or the files of the bundle directory.
void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& options = *static_cast<const Options*>(data);
    std::string body = kPage;
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    if (!options.bundle.empty()) {
        gchar* contents = nullptr;
        gsize length = 0;
        const std::string file = options.bundle + path;
        if (path.find("..") != std::string::npos || !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        body.assign(contents, length);
        g_free(contents);
    }
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     options.bundle.empty() ? "text/html; charset=utf-8" : mime_of(path));
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

GtkWidget* buttons() {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    ".bench-buttons button { min-width: 12px; min-height: 12px; padding: 0; "
                                    "border-radius: 50%; background-color: #28c840; }",
                                    -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_add_css_class(box, "bench-buttons");
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_margin_start(box, 14);
    gtk_widget_set_margin_top(box, 12);
    for (int i = 0; i < 3; ++i) {
        GtkWidget* button = gtk_button_new();
        gtk_widget_set_focusable(button, FALSE);
        gtk_widget_set_size_request(button, 12, 12);
        gtk_box_append(GTK_BOX(box), button);
    }
    return box;
}

void on_startup(GApplication*, gpointer) { nolt::trace::mark(nolt::trace::Phase::ApplicationRegistered); }

void activate(GtkApplication* app, gpointer data) {
    auto& options = *static_cast<Options*>(data);
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
    if (options.titlebar) {
        GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_visible(titlebar, FALSE);
        gtk_window_set_titlebar(GTK_WINDOW(window), titlebar);
    }
    nolt::trace::mark(nolt::trace::Phase::WindowCreated);

    WebKitWebContext* context = webkit_web_context_get_default();
    if (options.scheme) {
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "nolt");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "nolt");
        webkit_web_context_register_uri_scheme(context, "nolt", serve, &options, nullptr);
    }
    GtkWidget* view = nullptr;
    if (options.content) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        WebKitUserScript* script =
            webkit_user_script_new(kStartScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
        view = GTK_WIDGET(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
        g_object_unref(content);
    } else {
        view = webkit_web_view_new();
    }
    nolt::trace::mark(nolt::trace::Phase::ViewCreated);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);

    if (options.overlay) {
        GtkWidget* overlay = gtk_overlay_new();
        gtk_overlay_set_child(GTK_OVERLAY(overlay), view);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons());
        gtk_window_set_child(GTK_WINDOW(window), overlay);
    } else {
        gtk_window_set_child(GTK_WINDOW(window), view);
    }
    if (options.html) {
        gchar* contents = nullptr;
        const std::string file = options.bundle.empty() ? std::string() : options.bundle + "/index.html";
        if (!file.empty() && g_file_get_contents(file.c_str(), &contents, nullptr, nullptr)) {
            webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), contents, "nolt://localhost/index.html");
            g_free(contents);
        } else {
            webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "nolt://localhost/index.html");
        }
    } else if (options.scheme) {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "nolt://localhost/index.html");
    } else {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
    }
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    nolt::trace::start();
    nolt::trace::mark(nolt::trace::Phase::MainEntered);
    Options options;
    if (!parse(argc, argv, options)) return 2;
    GtkApplication* app = gtk_application_new(options.app_id ? "com.vorn.nolt.MinimalWindow" : nullptr,
                                              options.app_id ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "startup", G_CALLBACK(on_startup), nullptr);
    g_signal_connect(app, "activate", G_CALLBACK(activate), &options);
    // The options are ours; GApplication sees only the program name.
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
