// The one window, "main": no system title bar (the page reaches the top
// edge), resize edges kept, and the web view that shows the interface,
// created here with its settings and the handlers each module installs.
#include <algorithm>
#include <string>

#include "core/assets.h"
#include "shell.h"
#include "text.h"
#include "trace.h"

namespace nolt::shell {

namespace {

WebKitWebView* create_view(Shell& shell) {
    WebKitWebContext* context = webkit_web_context_get_default();
    register_schemes(shell, context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(shell, content);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, env_text("NOLT_DEVTOOLS").has_value());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings", settings,
        "is-controlled-by-automation", shell.automation ? TRUE : FALSE,
        // As if every document of this view came with the policy
        // the app's scheme sends: the one given with the load too.
        "default-content-security-policy", std::string(shell.config.content_security_policy).c_str(), nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    apply_navigation_policy(view);
    watch_interface_menu(shell, view);
    // WebKit asks this only for a closing automation session (a page's own
    // window.close() is refused for a window no script opened).
    g_signal_connect(view, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer data) { close_main_window(*static_cast<Shell*>(data)); }),
                     &shell);
    return view;
}

// The default size counts whatever frame GTK draws itself (the solid
// border of client-side decorations without a compositor), while the page
// is promised the full inner size. The frame is known once the window is
// realized, before it is shown: the window is sized for it then, so no
// resize follows the first layout.
void size_for_inner(Shell& shell, GtkWidget* content) {
    GtkWidget* window = GTK_WIDGET(shell.window);
    gtk_widget_realize(window);
    const auto frame = [&](GtkOrientation orientation) {
        int outer = 0;
        int inner = 0;
        gtk_widget_measure(window, orientation, -1, &outer, nullptr, nullptr, nullptr);
        gtk_widget_measure(content, orientation, -1, &inner, nullptr, nullptr, nullptr);
        return std::max(outer - inner, 0);
    };
    gtk_window_set_default_size(shell.window, shell.config.window.width + frame(GTK_ORIENTATION_HORIZONTAL),
                                shell.config.window.height + frame(GTK_ORIENTATION_VERTICAL));
}

// Should the frame measured above ever differ from the one GTK lays out,
// the first layout shows it, and the window grows by the difference.
gboolean settle_inner_size(GtkWidget* content, GdkFrameClock*, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    const int width = gtk_widget_get_width(content);
    const int height = gtk_widget_get_height(content);
    if (width <= 0 || height <= 0 || shell.window == nullptr) return G_SOURCE_CONTINUE;
    const int dw = shell.config.window.width - width;
    const int dh = shell.config.window.height - height;
    if (dw > 0 || dh > 0) {
        int default_width = 0;
        int default_height = 0;
        gtk_window_get_default_size(shell.window, &default_width, &default_height);
        gtk_window_set_default_size(shell.window, default_width + std::max(dw, 0), default_height + std::max(dh, 0));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void start_page(Shell& shell) {
    if (shell.view != nullptr) return;
    shell.view = create_view(shell);
    trace::mark(trace::Phase::ViewCreated);
    const std::string start = std::string(kAppOrigin) + "/" + std::string(shell.config.window.url);
    // The start document goes with the load, at its own address, rather than
    // being asked for: the page starts parsing without a round trip through
    // this thread, which is busy putting the window on screen meanwhile. The
    // rest of the interface comes through the app's scheme, which also
    // answers the address itself should the document not inflate. (That the
    // build holds it is checked before the window is made.)
    const EmbeddedAsset* asset = find_asset(shell.config.assets, shell.config.window.url);
    if (asset != nullptr && asset->mime.starts_with("text/html")) {
        if (const auto html = gzip_inflate(asset->gzip, asset->size)) {
            webkit_web_view_load_html(shell.view, html->c_str(), start.c_str());
            return;
        }
    }
    webkit_web_view_load_uri(shell.view, start.c_str());
}

void create_main_window(Shell& shell) {
    const WindowConfig& config = shell.config.window;
    shell.window = GTK_WINDOW(gtk_application_window_new(shell.app));
    gtk_window_set_title(shell.window, std::string(config.title).c_str());
    // An empty title bar: client-side decorations (and their resize edges)
    // stay, but nothing is drawn above the page.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_visible(titlebar, FALSE);
    gtk_window_set_titlebar(shell.window, titlebar);
    gtk_window_set_resizable(shell.window, TRUE);
    trace::mark(trace::Phase::WindowCreated);

    // Load events reach us only once the event loop runs, after this: the
    // watches below see them all even when the load began earlier.
    start_page(shell);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_size_request(overlay, config.min_width, config.min_height);
    gtk_widget_set_hexpand(GTK_WIDGET(shell.view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(shell.view), TRUE);
    // The interface, the content over its page area, the interface's open
    // overlays mirrored over that (see layers.cpp), and the window buttons
    // over all. The buttons are there from the window's first frame, drawn
    // before the page has anything to show. Added once the interface showed,
    // they cost a frame that redrew the whole window right after the
    // interface's first, which cairo copied through a second window-sized
    // block of its X shared memory: 3.6 MB more for the rest of the run.
    gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(shell.view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), create_content_layer(shell));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), create_overlay_mirror(shell));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), window_buttons(shell));
    gtk_window_set_child(shell.window, overlay);
    size_for_inner(shell, overlay);
    gtk_widget_add_tick_callback(overlay, settle_inner_size, &shell, nullptr);
    watch_first_paint(shell);
    watch_input(shell);
    watch_content_keys(shell);
    watch_close(shell);

    g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto& s = *static_cast<Shell*>(data);
                         close_all_content(s);
                         s.window = nullptr;
                         s.view = nullptr;
                     }),
                     &shell);

    gtk_window_present(shell.window);
}

}  // namespace nolt::shell
