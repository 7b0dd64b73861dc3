// The one window, "main": no system title bar (the page reaches the top
// edge), resize edges kept, and small native close/minimise/maximise
// buttons floating over the page's reserved top-left corner.
#include <algorithm>
#include <optional>
#include <utility>

#include "core/policy.h"
#include "fault.h"
#include "shell.h"
#include "text.h"
#include "trace.h"

namespace nolt::shell {

namespace {

constexpr const char* kButtonCss = R"css(
.nolt-window-buttons button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border-radius: 50%; border: none; box-shadow: none; background-image: none;
}
.nolt-window-buttons:hover button { filter: brightness(0.85); }
.nolt-window-buttons button.close { background-color: #ff5f57; }
.nolt-window-buttons button.minimize { background-color: #febc2e; }
.nolt-window-buttons button.maximize { background-color: #28c840; }
.nolt-window-buttons button:backdrop { background-color: #c8c8cc; }
)css";

// Plain coloured circles: no icon, so no SVG renderer is loaded for them.
GtkWidget* window_button(const char* css_class, const char* label, GCallback on_click, GtkWindow* window) {
    GtkWidget* button = gtk_button_new();
    gtk_widget_add_css_class(button, css_class);
    gtk_widget_set_tooltip_text(button, label);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
    gtk_widget_set_focusable(button, FALSE);
    gtk_widget_set_size_request(button, 12, 12);
    g_signal_connect_swapped(button, "clicked", on_click, window);
    return button;
}

void toggle_maximized(GtkWindow* window) {
    if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
}

GtkWidget* window_buttons(Shell& shell) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kButtonCss, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_name(box, "nolt-window-buttons");
    gtk_widget_add_css_class(box, "nolt-window-buttons");
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_margin_start(box, shell.config.window.buttons_x);
    gtk_widget_set_margin_top(box, shell.config.window.buttons_y);
    gtk_box_append(GTK_BOX(box), window_button("close", "Close", G_CALLBACK(gtk_window_close), shell.window));
    gtk_box_append(GTK_BOX(box), window_button("minimize", "Minimise", G_CALLBACK(gtk_window_minimize), shell.window));
    gtk_box_append(GTK_BOX(box), window_button("maximize", "Maximise", G_CALLBACK(toggle_maximized), shell.window));
    return box;
}

// Remembers the last press on the page so that a move the page asks for
// right after it starts with the real pointer event. The event goes on to
// the webview untouched.
gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    if (gdk_event_get_event_type(event) != GDK_BUTTON_PRESS) return FALSE;
    double x = 0;
    double y = 0;
    if (!gdk_event_get_position(event, &x, &y)) return FALSE;  // surface coordinates
    shell.last_press = PointerPress{gdk_event_get_device(event), static_cast<int>(gdk_button_event_get_button(event)),
                                    x, y, gdk_event_get_time(event)};
    return FALSE;
}

// What the policy needs to know of a navigation the page started.
// `new_window`: it targets a new window (target "_blank", or window.open).
NavigationRequest navigation_request(WebKitNavigationAction* action, const char* uri, bool new_window) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const bool ctrl_or_shift = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
    const bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_get_mouse_button(action) == 1 &&
                         (modifiers & (GDK_META_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) == 0;
    // A window.open run by the user's click or key (a button that opens a
    // web page) counts as that click; one a script makes on its own does not.
    const bool opened_by_user = new_window &&
                                webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
                                webkit_navigation_action_is_user_gesture(action);
    return NavigationRequest{uri ? uri : "", new_window, ctrl_or_shift, clicked || opened_by_user};
}

// The policy's verdict on a navigation the page started. One that cannot
// be reached refuses: WebKit's default would allow.
Navigation verdict_for(WebKitNavigationAction* action, const char* uri, bool new_window) noexcept {
    Navigation verdict = Navigation::Refuse;
    contain_exceptions("navigation policy",
                       [&] { verdict = decide_navigation(navigation_request(action, uri, new_window), kAppOrigin); });
    return verdict;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const Navigation verdict = verdict_for(action, uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
    if (verdict == Navigation::Allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    if (verdict == Navigation::OpenExternally) launch_default(uri);
    return TRUE;
}

// Long enough for the code the interface fetches after its first paint.
constexpr guint kStartupTrimDelayMs = 1500;

// The window buttons wait for the interface's first frame: until then the
// window draws nothing but the page, and the buttons (a style and layout
// pass, and a frame of their own) do not delay the frame that shows the
// interface. The page says when that frame has been drawn. A page that never
// says so (the fallback page, a script that failed) gets them a moment after
// the first frame drawn once the load finished: WebKit reports every load as
// finished, a failed one too, so the buttons always come.
//
// The watch also marks the first frame that shows the interface: the first
// one drawn once the load has finished and the page has said its interface
// is drawn (the load alone is not enough, as WebKit may report it before the
// page has drawn anything). NOLT_BENCH=1 prints its wall-clock time for
// bench/startup.sh.
struct FirstPaint {
    Shell* shell;
    GtkOverlay* overlay;
    GdkFrameClock* clock = nullptr;            // weak: set while a frame is awaited
    GdkFrameClock* interface_clock = nullptr;  // weak: the same, for the interface's frame
    guint buttons_fallback = 0;                // the timeout for a page that never reports
    bool load_finished = false;
    bool interface_shown = false;
    bool interface_painted = false;
    bool buttons_shown = false;
};

// How long after the first frame a page that has not reported its interface
// waits for the buttons.
constexpr guint kButtonsFallbackMs = 1000;

// The view's watch, kept as its object data.
constexpr const char* kFirstPaintKey = "nolt-first-paint";

// Watches `clock` for its next frame through `handler`, and asks for one.
void await_frame(WebKitWebView* view, GdkFrameClock* clock, GdkFrameClock*& slot, GCallback handler,
                 FirstPaint* watch) {
    slot = clock;
    g_object_add_weak_pointer(G_OBJECT(clock), reinterpret_cast<gpointer*>(&slot));
    g_signal_connect(clock, "after-paint", handler, watch);
    gtk_widget_queue_draw(GTK_WIDGET(view));
}

void stop_awaiting(GdkFrameClock*& slot, gpointer handler, FirstPaint* watch) {
    if (slot == nullptr) return;
    g_signal_handlers_disconnect_by_func(slot, handler, watch);
    g_object_remove_weak_pointer(G_OBJECT(slot), reinterpret_cast<gpointer*>(&slot));
    slot = nullptr;
}

void show_buttons(FirstPaint& watch) {
    if (watch.buttons_shown || watch.shell->window == nullptr) return;
    watch.buttons_shown = true;
    if (watch.buttons_fallback != 0) g_source_remove(std::exchange(watch.buttons_fallback, 0));
    gtk_overlay_add_overlay(watch.overlay, window_buttons(*watch.shell));
    trace::mark(trace::Phase::ButtonsShown);
}

void on_interface_paint(GdkFrameClock*, gpointer data) {
    auto& watch = *static_cast<FirstPaint*>(data);
    stop_awaiting(watch.interface_clock, reinterpret_cast<gpointer>(on_interface_paint), &watch);
    watch.interface_painted = true;
    trace::mark(trace::Phase::InterfacePainted);
    if (watch.shell->bench) g_print("first-paint %lld\n", static_cast<long long>(g_get_real_time() / 1000));
    show_buttons(watch);
}

void maybe_await_interface_paint(FirstPaint& watch) {
    if (!watch.load_finished || !watch.interface_shown || watch.interface_painted || watch.interface_clock != nullptr)
        return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(watch.shell->view));
    if (clock == nullptr) {
        show_buttons(watch);
        return;
    }
    await_frame(watch.shell->view, clock, watch.interface_clock, G_CALLBACK(on_interface_paint), &watch);
}

// For a page that never reports its interface: the buttons come anyway.
gboolean on_buttons_fallback(gpointer data) {
    auto& watch = *static_cast<FirstPaint*>(data);
    watch.buttons_fallback = 0;
    show_buttons(watch);
    return G_SOURCE_REMOVE;
}

// The first frame drawn after the page has loaded.
void on_after_paint(GdkFrameClock*, gpointer data) {
    auto& watch = *static_cast<FirstPaint*>(data);
    stop_awaiting(watch.clock, reinterpret_cast<gpointer>(on_after_paint), &watch);
    trace::mark(trace::Phase::FirstPaint);
    if (!watch.buttons_shown) watch.buttons_fallback = g_timeout_add(kButtonsFallbackMs, on_buttons_fallback, &watch);
    // Loading and drawing the interface leaves megabytes of freed buffers in
    // the heap, which glibc keeps unless asked to give them back.
    release_memory_after(kStartupTrimDelayMs);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) trace::mark(trace::Phase::LoadCommitted);
    if (event != WEBKIT_LOAD_FINISHED) return;
    trace::mark(trace::Phase::LoadFinished);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
    auto& watch = *static_cast<FirstPaint*>(data);
    watch.load_finished = true;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view));
    if (clock == nullptr) {
        show_buttons(watch);
        return;
    }
    await_frame(view, clock, watch.clock, G_CALLBACK(on_after_paint), &watch);
    maybe_await_interface_paint(watch);
}

void watch_first_paint(Shell& shell, GtkOverlay* overlay) {
    auto* watch = new FirstPaint{&shell, overlay};
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), watch);
    // The watch lives as long as the view, whose handlers go with it.
    g_object_set_data_full(
        G_OBJECT(shell.view), kFirstPaintKey, watch, +[](gpointer data) {
            auto* w = static_cast<FirstPaint*>(data);
            stop_awaiting(w->clock, reinterpret_cast<gpointer>(on_after_paint), w);
            stop_awaiting(w->interface_clock, reinterpret_cast<gpointer>(on_interface_paint), w);
            if (w->buttons_fallback != 0) g_source_remove(w->buttons_fallback);
            delete w;
        });
}

// The number under `key` of a page's message, when it is an object that has one.
std::optional<double> number_in(JSCValue* message, const char* key) {
    if (!jsc_value_is_object(message)) return std::nullopt;
    JSCValue* value = jsc_value_object_get_property(message, key);
    std::optional<double> number;
    if (jsc_value_is_number(value)) number = jsc_value_to_double(value);
    g_object_unref(value);
    return number;
}

// The page's report that the frame showing its interface has been drawn, as
// {at} on its wall clock. Offered in every mode: the window buttons wait for it.
constexpr const char* kInterfaceShownHandler = "noltInterfaceShown";

void receive_interface_shown(const Shell& shell, JSCValue* message) {
    if (!is_app_page(shell, shell.view)) return;
    if (const auto at = number_in(message, "at")) trace::mark_page(trace::phase_name(trace::Phase::ChromeFramed), *at);
    if (auto* watch = static_cast<FirstPaint*>(g_object_get_data(G_OBJECT(shell.view), kFirstPaintKey))) {
        watch->interface_shown = true;
        maybe_await_interface_paint(*watch);
    }
}

void on_interface_shown(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    contain_exceptions("interface report", [&] { receive_interface_shown(*static_cast<const Shell*>(data), message); });
}

// Under NOLT_TRACE=1 or NOLT_BENCH=1 only: the page reports its own phases
// here, as {phase, at} with `at` on its wall clock. The handler exists in no
// other mode, so the page sends nothing otherwise.
constexpr const char* kTraceHandler = "noltTrace";

void receive_trace_message(const Shell& shell, JSCValue* message) {
    if (!is_app_page(shell, shell.view)) return;
    const auto at = number_in(message, "at");
    if (!at) return;
    JSCValue* phase = jsc_value_object_get_property(message, "phase");
    if (jsc_value_is_string(phase)) {
        char* name = jsc_value_to_string(phase);
        trace::mark_page(name, *at);
        g_free(name);
    }
    g_object_unref(phase);
}

void on_trace_message(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    contain_exceptions("trace message", [&] { receive_trace_message(*static_cast<const Shell*>(data), message); });
}

// window.open comes here, not through the policy above. The page never
// gets a second window; the same policy decides whether the address goes
// to the system (an https page the user's click or key asked for).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (verdict_for(action, uri, true) == Navigation::OpenExternally) launch_default(uri);
    return nullptr;
}

// A message handler without replies, `window.webkit.messageHandlers[name]`.
void add_message_handler(WebKitUserContentManager* content, const char* name, GCallback on_message, Shell& shell) {
    g_signal_connect(content, (std::string("script-message-received::") + name).c_str(), on_message, &shell);
    webkit_user_content_manager_register_script_message_handler(content, name, nullptr);
}

WebKitWebView* create_view(Shell& shell) {
    WebKitWebContext* context = webkit_web_context_get_default();
    register_schemes(shell, context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(shell, content);
    add_message_handler(content, kInterfaceShownHandler, G_CALLBACK(on_interface_shown), shell);
    if (trace::enabled() || shell.bench)
        add_message_handler(content, kTraceHandler, G_CALLBACK(on_trace_message), shell);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, env_text("NOLT_DEVTOOLS").has_value());
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              shell.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
    // WebKit asks this only for a closing automation session (a page's own
    // window.close() is refused for a window no script opened).
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         auto& s = *static_cast<Shell*>(data);
                         if (s.window != nullptr) gtk_window_destroy(s.window);
                     }),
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
    // first-paint watch below sees them all even when the load began earlier.
    start_page(shell);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_size_request(overlay, config.min_width, config.min_height);
    gtk_widget_set_hexpand(GTK_WIDGET(shell.view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(shell.view), TRUE);
    gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(shell.view));
    gtk_window_set_child(shell.window, overlay);
    size_for_inner(shell, overlay);
    gtk_widget_add_tick_callback(overlay, settle_inner_size, &shell, nullptr);
    watch_first_paint(shell, GTK_OVERLAY(overlay));

    GtkEventController* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    g_signal_connect(presses, "event", G_CALLBACK(on_event), &shell);
    gtk_widget_add_controller(GTK_WIDGET(shell.view), presses);

    g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto& s = *static_cast<Shell*>(data);
                         s.window = nullptr;
                         s.view = nullptr;
                     }),
                     &shell);

    gtk_window_present(shell.window);
}

}  // namespace nolt::shell
