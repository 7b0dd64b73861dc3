// The content views: their web context and per-realm sessions, their
// hardened settings, the link policy and the load guard that keep each view
// within its realm, the events the interface follows them by, the
// "content.*" operations, and the keys the chrome keeps while a page has
// focus. See content.h for the design.
#include "content.h"
#include "content_downloads.h"
#include "find.h"
#include "page_drawn.h"
#include "saved_session.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "core/content_policy.h"
#include "fault.h"
#include "names.h"
#include "shell.h"
#include "text.h"

namespace nolt::shell {

struct ContentTab {
    Shell* shell = nullptr;
    std::string id;
    std::string label;
    std::string base;
    std::string gateway;            // "" for a local origin
    WebKitWebView* view = nullptr;  // one reference ours, one the layer's
    bool provisional = false;       // between a load's start and its commit
    bool traversal = false;         // the next commit answers a traversal or reload
    bool stopped = false;           // its web process ended
    std::string reported;           // the address the interface last heard of
    std::string pointed;            // where the link under the pointer leads, "" for none
    SavedSession saved;             // a discarded view's history, until it is shown again
    // NOLT_BENCH=1 only: when the last content.open and content.show came,
    // the first commit after that open, and the first frame that drew this
    // view's page after each (monotonic µs; 0 for not yet).
    struct {
        gint64 request = 0, commit = 0, painted = 0, show = 0, shown = 0;
    } bench;
};

// An open overlay of the interface: its box and its corners' radius.
struct OverlayArea {
    PageArea box;
    double radius = 0;
};

struct Content {
    WebKitWebContext* context = nullptr;
    std::map<std::string, WebKitNetworkSession*, std::less<>> sessions;  // one reference each
    std::map<std::string, std::unique_ptr<ContentTab>, std::less<>> tabs;
    GtkWidget* layer = nullptr;   // weak: the window's
    GtkWidget* mirror = nullptr;  // weak: the window's
    std::string shown;            // the shown tab's id, or ""
    PageArea area{};
    bool overlay_open = false;
    bool overlay_modal = true;               // false: only overlays that leave the page usable are open
    std::vector<OverlayArea> overlay_rects;  // where the open overlays are drawn
    double pointer_x = -1, pointer_y = -1;   // the pointer in the interface's coordinates; -1: outside
    gulong pointer_hook = 0;                 // the window's pointer events, seen before GTK's (0: not yet)
    bool watching_frames = false;            // NOLT_BENCH=1: the window's after-paint is watched

    Content() = default;
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
    ~Content() {
        if (pointer_hook != 0) g_signal_remove_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), pointer_hook);
        for (auto& [label, session] : sessions) g_object_unref(session);
        if (context != nullptr) g_object_unref(context);
    }
};

namespace {

namespace fs = std::filesystem;
using OpResult = std::expected<Json, std::string>;

fs::path realm_data_dir(std::string_view label) { return browser_dir() / "realms" / std::string(label); }
fs::path realm_cache_dir(std::string_view label) {
    return fs::path(g_get_user_cache_dir()) / "nolt" / "realms" / std::string(label);
}

std::optional<std::string> string_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

Content* content_of(Shell& shell) { return shell.content.get(); }

ContentTab* find_tab(Shell& shell, std::string_view id) {
    Content* content = content_of(shell);
    if (content == nullptr) return nullptr;
    const auto it = content->tabs.find(id);
    return it == content->tabs.end() ? nullptr : it->second.get();
}

OpResult no_tab(std::string_view id) { return std::unexpected("no content view for tab " + std::string(id)); }

void emit(ContentTab& tab, const char* event, Json payload) {
    payload["tab"] = tab.id;
    emit_event(*tab.shell, event, std::move(payload));
}

// ---- sessions -------------------------------------------------------------

WebKitNetworkSession* session_for(Shell& shell, Content& content, const std::string& label) {
    if (const auto it = content.sessions.find(label); it != content.sessions.end()) return it->second;
    const std::string data = realm_data_dir(label).string();
    const std::string cache = realm_cache_dir(label).string();
    WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
    WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session);
    const std::string cookie_file = (realm_data_dir(label) / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
    // The tabs' icons, kept with the realm's other data.
    webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), TRUE);
    content.sessions.emplace(label, session);
    watch_downloads(shell, session);
    return session;
}

WebKitSettings* hardened_settings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, env_text("NOLT_DEVTOOLS").has_value());
    // Hyperlink auditing (<a ping>) is off in this engine without a setting.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    webkit_settings_set_enable_media_stream(settings, FALSE);
    webkit_settings_set_enable_webrtc(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    return settings;
}

// ---- what the view reports ------------------------------------------------

// The last guard of a view's realm: a page outside it that commits anyway
// is stopped and never reported.
bool within_realm(ContentTab& tab) {
    const char* uri = webkit_web_view_get_uri(tab.view);
    if (uri == nullptr || is_within_base(uri, tab.base)) return true;
    webkit_web_view_stop_loading(tab.view);
    return false;
}

void report_commit(ContentTab& tab, bool same_document) {
    const char* uri = webkit_web_view_get_uri(tab.view);
    if (uri == nullptr) return;
    const auto display = display_address(uri, tab.base, tab.label);
    if (!display) return;
    tab.reported = uri;
    emit(tab, "content.committed",
         Json{{"url", uri}, {"display", *display}, {"traversal", tab.traversal}, {"same_document", same_document}});
    // The engine shows a requested address before that load starts, so a
    // same-document report may come first: only the commit settles it.
    if (!same_document) tab.traversal = false;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    switch (event) {
        case WEBKIT_LOAD_STARTED:
        case WEBKIT_LOAD_REDIRECTED: tab.provisional = true; break;
        case WEBKIT_LOAD_COMMITTED:
            tab.provisional = false;
            tab.stopped = false;
            // A new page: the interface forgets the link it was told of.
            tab.pointed.clear();
            if (tab.bench.request != 0 && tab.bench.commit == 0) tab.bench.commit = g_get_monotonic_time();
            if (within_realm(tab)) report_commit(tab, false);
            break;
        case WEBKIT_LOAD_FINISHED: tab.provisional = false; break;
    }
}

// After its commit, a change of the view's address is the page's own
// (history.pushState, a fragment): it joins the entry the commit made.
void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (tab.provisional || uri == nullptr || tab.reported == uri || tab.reported.empty()) return;
    report_commit(tab, true);
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    const char* title = webkit_web_view_get_title(view);
    emit(*static_cast<ContentTab*>(data), "content.title", Json{{"title", title != nullptr ? title : ""}});
}

void on_progress(WebKitWebView* view, GParamSpec*, gpointer data) {
    emit(*static_cast<ContentTab*>(data), "content.progress",
         Json{{"progress", webkit_web_view_get_estimated_load_progress(view)},
              {"loading", webkit_web_view_is_loading(view) != FALSE}});
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    tab.provisional = false;
    // A load we stopped, or the policy refused, is no fault of the realm.
    const bool cancelled =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    if (!cancelled) {
        emit(
            tab, "content.failed",
            Json{
                {"kind", "unreachable"}, {"message", error != nullptr ? error->message : ""}, {"url", uri ? uri : ""}});
    }
    return TRUE;  // the interface draws the page for it
}

void on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    tab.stopped = true;
    tab.provisional = false;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the page used too much memory"
                      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "the page was stopped"
                                                                         : "the page's process ended";
    const char* uri = webkit_web_view_get_uri(view);
    emit(tab, "content.failed", Json{{"kind", "stopped"}, {"message", why}, {"url", uri ? uri : tab.reported}});
}

void on_responsive_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    emit(*static_cast<ContentTab*>(data), "content.unresponsive",
         Json{{"responsive", webkit_web_view_get_is_web_process_responsive(view) != FALSE}});
}

// ---- the link policy ------------------------------------------------------

bool is_user_click(WebKitNavigationAction* action, bool new_window) {
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    const bool clicked = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_get_mouse_button(action) <= 2 &&
                         (modifiers & (GDK_META_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) == 0 &&
                         webkit_navigation_action_is_user_gesture(action);
    const bool opened_by_user =
        new_window && type == WEBKIT_NAVIGATION_TYPE_OTHER && webkit_navigation_action_is_user_gesture(action);
    return clicked || opened_by_user;
}

// WebKit does not say which frame a navigation is for. A link, a form, a
// reload or a step in history is the page's own; what a script or a frame's
// source starts is decided by the frame rules, and the response check stops
// it should it be the page's.
bool is_page_navigation(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_OTHER;
}

bool follows_page(WebKitNavigationAction* action) {
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    return type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
           type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
}

// Where a link the user clicked asks to open (see link_opening).
LinkOpening opening_of(WebKitNavigationAction* action) {
    if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
        !webkit_navigation_action_is_user_gesture(action)) {
        return LinkOpening::Here;
    }
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    return link_opening(webkit_navigation_action_get_mouse_button(action), (modifiers & GDK_CONTROL_MASK) != 0,
                        (modifiers & GDK_SHIFT_MASK) != 0);
}

// `opening` names the tab a click asked for: another realm opens there too.
void carry_out(ContentTab& tab, const ContentDecision& decision, const char* uri,
               LinkOpening opening = LinkOpening::Here) {
    const auto in_tab = [opening](Json payload) {
        if (opening != LinkOpening::Here) payload["newTab"] = opening == LinkOpening::NewTab ? "front" : "back";
        return payload;
    };
    switch (decision.verdict) {
        case ContentVerdict::OpenRealm: {
            Json payload = Json::object();
            if (!decision.input.empty()) payload["input"] = decision.input;
            if (!decision.label.empty()) payload["label"] = decision.label;
            if (!decision.url.empty()) payload["url"] = decision.url;
            emit(tab, "content.open_realm", in_tab(std::move(payload)));
            break;
        }
        case ContentVerdict::NewTab:
            emit(tab, "content.new_tab", in_tab(Json{{"url", decision.url}, {"label", tab.label}}));
            break;
        case ContentVerdict::External: launch_default(uri); break;
        case ContentVerdict::Stay:
        case ContentVerdict::Refuse: break;
    }
}

ContentDecision decide(ContentTab& tab, WebKitNavigationAction* action, bool new_window) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    ContentDecision decision{};
    contain_exceptions("content navigation policy", [&] {
        const ContentNavigation request{uri ? uri : "",
                                        tab.base,
                                        tab.gateway,
                                        new_window || is_page_navigation(action),
                                        new_window,
                                        webkit_navigation_action_is_redirect(action) != FALSE,
                                        is_user_click(action, new_window)};
        decision = decide_content_navigation(request);
    });
    return decision;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // The page's own document must come from within the realm: WebKit
        // does not say which frame a navigation is for, but it does say
        // which response is the page's, after every redirect.
        const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
        const bool page = webkit_response_policy_decision_is_main_frame_main_resource(response);
        if (page && (uri == nullptr || !is_within_base(uri, tab.base))) {
            webkit_policy_decision_ignore(decision);
            // A first load sent elsewhere has no page to stay on.
            if (tab.reported.empty()) {
                emit(tab, "content.failed",
                     Json{{"kind", "unreachable"},
                          {"message", "The realm sent this page outside itself."},
                          {"url", uri ? uri : ""}});
            }
            return TRUE;
        }
        // The page's own attachment, or what the view cannot show, is a
        // download, which waits for the user's consent (content_downloads.cpp).
        switch (response_verdict(response, page)) {
            case ResponseVerdict::Show: webkit_policy_decision_use(decision); break;
            case ResponseVerdict::Download: webkit_policy_decision_download(decision); break;
            case ResponseVerdict::Refuse: webkit_policy_decision_ignore(decision); break;
        }
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The page's own link or form: no longer the load the interface asked for.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && follows_page(action)) tab.traversal = false;
    const LinkOpening opening = opening_of(action);
    const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || opening != LinkOpening::Here;
    const ContentDecision verdict = decide(tab, action, new_window);
    if (verdict.verdict == ContentVerdict::Stay && !new_window) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    carry_out(tab, verdict, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)), opening);
    return TRUE;
}

// window.open: never a second window, whatever the policy says of its
// address.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    carry_out(tab, decide(tab, action, true), webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return nullptr;
}

constexpr std::size_t kMaxPointedLink = 2048;

// The link under the pointer, so that the window can say where it leads
// before the user follows it.
void on_mouse_target(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    std::string destination = link != nullptr ? link_destination(link, tab.base, tab.label, tab.gateway) : "";
    // A page can link to megabytes of data: address; the footer shows a line.
    if (destination.size() > kMaxPointedLink) {
        destination = to_valid_utf8(utf8_prefix(destination, kMaxPointedLink)) + "…";
    }
    if (destination == tab.pointed) return;
    tab.pointed = std::move(destination);
    emit(tab, "content.link_hover", Json{{"link", tab.pointed}});
}

// The page's icon, for its tab ("icon" null once the page has none).
void on_icon_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& tab = *static_cast<ContentTab*>(data);
    const auto icon = icon_data_url(webkit_web_view_get_favicon(view));
    emit(tab, "content.icon", Json{{"icon", or_null(icon)}});
}

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean deny_permission_query(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

gboolean refuse(WebKitWebView*, gpointer) { return TRUE; }

template <typename Handler>
void connect(WebKitWebView* view, const char* signal, Handler handler, ContentTab* tab) {
    g_signal_connect(view, signal, G_CALLBACK(handler), tab);
}

// ---- views ----------------------------------------------------------------

WebKitWebView* new_content_view(Content& content, ContentTab& tab) {
    WebKitSettings* settings = hardened_settings();
    WebKitUserContentManager* nothing = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", content.context, "network-session",
                                              session_for(*tab.shell, content, tab.label), "user-content-manager",
                                              nothing, "settings", settings, nullptr));
    g_object_unref(nothing);
    g_object_unref(settings);
    g_object_ref_sink(view);
    tab.view = view;
    connect(view, "decide-policy", on_decide_policy, &tab);
    connect(view, "create", on_create, &tab);
    connect(view, "permission-request", deny_permission, &tab);
    connect(view, "query-permission-state", deny_permission_query, &tab);
    connect(view, "enter-fullscreen", refuse, &tab);
    connect(view, "load-changed", on_load_changed, &tab);
    connect(view, "load-failed", on_load_failed, &tab);
    connect(view, "notify::uri", on_uri_changed, &tab);
    connect(view, "notify::title", on_title_changed, &tab);
    connect(view, "notify::estimated-load-progress", on_progress, &tab);
    connect(view, "notify::is-loading", on_progress, &tab);
    connect(view, "web-process-terminated", on_process_terminated, &tab);
    watch_content_menu(*tab.shell, view);
    connect(view, "mouse-target-changed", on_mouse_target, &tab);
    connect(view, "notify::favicon", on_icon_changed, &tab);
    connect(view, "notify::is-web-process-responsive", on_responsive_changed, &tab);
    gtk_widget_set_visible(GTK_WIDGET(view), FALSE);
    gtk_widget_set_parent(GTK_WIDGET(view), content.layer);
    zoom_new_view(*tab.shell, tab.id, tab.label, view);
    return view;
}

// Destroys the tab's view: its web process ends with it.
void drop_view(Content& content, ContentTab& tab) {
    if (tab.view == nullptr) return;
    g_signal_handlers_disconnect_by_data(tab.view, &tab);
    if (gtk_widget_get_parent(GTK_WIDGET(tab.view)) != nullptr) gtk_widget_unparent(GTK_WIDGET(tab.view));
    g_object_unref(tab.view);
    tab.view = nullptr;
    if (content.shown == tab.id && content.layer != nullptr) gtk_widget_queue_allocate(content.layer);
}

void show_only(Content& content) {
    for (auto& [id, tab] : content.tabs) {
        if (tab->view != nullptr) gtk_widget_set_visible(GTK_WIDGET(tab->view), id == content.shown);
    }
    if (content.layer != nullptr) gtk_widget_queue_allocate(content.layer);
    if (content.mirror != nullptr) gtk_widget_queue_draw(content.mirror);
}

// ---- frames, for the benchmarks ---------------------------------------------

// After each frame of the window: the shown tab's first frame with its page
// since its load committed, and since it was shown. The time is taken
// before the check, which renders the view once more.
void on_window_painted(GdkFrameClock*, gpointer data) {
    const gint64 now = g_get_monotonic_time();
    Content* content = static_cast<Shell*>(data)->content.get();
    if (content == nullptr) return;
    const auto it = content->tabs.find(content->shown);
    if (it == content->tabs.end() || it->second->view == nullptr) return;
    auto& times = it->second->bench;
    const bool awaited = (times.commit != 0 && times.painted == 0) || (times.show != 0 && times.shown == 0);
    if (!awaited || !draws_page(GTK_WIDGET(it->second->view))) return;
    if (times.commit != 0 && times.painted == 0) times.painted = now;
    if (times.show != 0 && times.shown == 0) times.shown = now;
}

void watch_frames(Shell& shell) {
    Content* content = content_of(shell);
    if (content == nullptr || content->watching_frames || shell.window == nullptr) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(shell.window));
    if (clock == nullptr) return;
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_window_painted), &shell);
    content->watching_frames = true;
}

// Ctrl and the wheel over the shown page zoom it, as Ctrl+plus and
// Ctrl+minus do; the interface keeps the level. The page never sees that
// wheel, so it does not scroll meanwhile.
gboolean on_content_scroll(GtkEventControllerScroll* controller, double, double dy, gpointer data) {
    const GdkModifierType state = gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
    Shell& shell = *static_cast<Shell*>(data);
    const Content* content = content_of(shell);
    if ((state & GDK_CONTROL_MASK) == 0 || dy == 0 || content == nullptr || content->shown.empty()) return FALSE;
    emit_event(shell, "content.wheel_zoom", Json{{"tab", content->shown}, {"move", dy < 0 ? "in" : "out"}});
    return TRUE;
}

// ---- operations -----------------------------------------------------------

enum class OpenMode { Push, Traverse, Reload, ReloadBypass };

const std::map<std::string, OpenMode, std::less<>> kOpenModes{{"push", OpenMode::Push},
                                                              {"traverse", OpenMode::Traverse},
                                                              {"reload", OpenMode::Reload},
                                                              {"reload_bypass", OpenMode::ReloadBypass}};

bool is_web_base(std::string_view base) {
    return (base.starts_with("http://") || base.starts_with("https://")) && base.ends_with('/');
}

// The item of the view's own history, one step back or forward, that shows
// `url`: going there keeps the page's state.
WebKitBackForwardListItem* neighbour_showing(WebKitWebView* view, const std::string& url) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
    for (const int step : {-1, 1}) {
        WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(list, step);
        if (item != nullptr && url == webkit_back_forward_list_item_get_uri(item)) return item;
    }
    return nullptr;
}

void load(ContentTab& tab, const std::string& url, OpenMode mode) {
    const char* current = webkit_web_view_get_uri(tab.view);
    const bool here = current != nullptr && url == current && !tab.stopped;
    tab.traversal = mode != OpenMode::Push;
    if (mode == OpenMode::Traverse) {
        if (WebKitBackForwardListItem* item = neighbour_showing(tab.view, url)) {
            webkit_web_view_go_to_back_forward_list_item(tab.view, item);
            return;
        }
    } else if (mode == OpenMode::Reload && here) {
        webkit_web_view_reload(tab.view);
        return;
    } else if (mode == OpenMode::ReloadBypass && here) {
        webkit_web_view_reload_bypass_cache(tab.view);
        return;
    }
    webkit_web_view_load_uri(tab.view, url.c_str());
}

OpResult content_open(Shell& shell, const Json& args) {
    const gint64 asked = g_get_monotonic_time();
    Content* content = content_of(shell);
    if (content == nullptr) return std::unexpected(std::string("window main does not exist"));
    const auto id = string_arg(args, "tab");
    const auto label = string_arg(args, "label");
    const auto base = string_arg(args, "base");
    const auto url = string_arg(args, "url");
    const auto gateway = string_arg(args, "gateway").value_or("");
    const auto mode = kOpenModes.find(string_arg(args, "mode").value_or("push"));
    if (!id || id->empty()) return std::unexpected(std::string("content.open needs a tab"));
    if (!label || !is_storage_label(*label)) return std::unexpected(std::string("content.open needs a realm label"));
    if (!base || !is_web_base(*base))
        return std::unexpected(std::string("content.open needs an http(s) base ending in /"));
    if (!gateway.empty() && *base != gateway + *label + "/") {
        return std::unexpected(std::string("the base is not the realm's address on the gateway"));
    }
    if (!url || !is_within_base(*url, *base))
        return std::unexpected(std::string("the address is not within the realm"));
    if (mode == kOpenModes.end()) return std::unexpected(std::string("unknown mode"));

    auto& slot = content->tabs[*id];
    if (slot && slot->label != *label) {
        drop_view(*content, *slot);
        slot->saved.reset();
    }
    if (!slot) slot = std::make_unique<ContentTab>();
    ContentTab& tab = *slot;
    tab.shell = &shell;
    tab.id = *id;
    tab.label = *label;
    tab.base = *base;
    tab.gateway = gateway;
    bool resumed = false;
    if (tab.view == nullptr) {
        new_content_view(*content, tab);
        tab.reported.clear();
        tab.pointed.clear();
        tab.stopped = false;
        show_only(*content);
        // A discarded tab: its history comes back first; anything but a new
        // entry may then load the item it was discarded at.
        resumed = resume_session(tab.view, tab.saved.get(), mode->second == OpenMode::Push ? "" : *url);
        tab.saved.reset();
    }
    if (shell.bench) {
        tab.bench = {};
        tab.bench.request = asked;
        watch_frames(shell);
    }
    if (resumed) {
        tab.traversal = true;
    } else {
        load(tab, *url, mode->second);
    }
    return Json(nullptr);
}

OpResult content_show(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    if (content == nullptr) return std::unexpected(std::string("window main does not exist"));
    const auto id = string_arg(args, "tab");
    if (id && find_tab(shell, *id) == nullptr) return no_tab(*id);
    content->shown = id.value_or("");
    if (shell.bench && !content->shown.empty()) {
        auto& times = content->tabs.find(content->shown)->second->bench;
        times.show = g_get_monotonic_time();
        times.shown = 0;
        watch_frames(shell);
    }
    show_only(*content);
    return Json(nullptr);
}

// {x, y, width, height}, each a finite number, 0 or more.
std::expected<PageArea, std::string> page_area_of(const Json& args) {
    PageArea area{};
    if (!args.is_object()) return std::unexpected(std::string("a rectangle is an object"));
    for (auto [key, field] :
         {std::pair{"x", &area.x}, {"y", &area.y}, {"width", &area.width}, {"height", &area.height}}) {
        const auto it = args.find(key);
        if (it == args.end() || !it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0) {
            return std::unexpected(std::string("needs x, y, width and height, each 0 or more"));
        }
        *field = it->get<double>();
    }
    return area;
}

OpResult content_place(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    if (content == nullptr) return std::unexpected(std::string("window main does not exist"));
    const auto given = page_area_of(args);
    if (!given) return std::unexpected("content.place " + given.error());
    const PageArea area = *given;
    if (area != content->area) {
        content->area = area;
        if (content->layer != nullptr) gtk_widget_queue_allocate(content->layer);
    }
    return Json(nullptr);
}

// GTK picks a widget's children before it asks the widget itself: the
// whole layer, views included, steps aside where the pointer belongs to an
// overlay (see layer_steps_aside).
void retarget_layer(Content& content) {
    if (content.layer == nullptr) return;
    std::vector<PageArea> boxes;
    for (const OverlayArea& overlay : content.overlay_rects) boxes.push_back(overlay.box);
    const bool aside =
        layer_steps_aside(content.pointer_x, content.pointer_y, content.overlay_open, content.overlay_modal, boxes);
    if (gtk_widget_get_can_target(content.layer) == aside) gtk_widget_set_can_target(content.layer, !aside);
}

// Where the pointer is, in the coordinates of the layers' parent (the
// interface's), from each pointer event of the window before GTK handles
// it: GTK picks the widget under a motion as it handles it, and a press
// goes where the last motion went. Seen any later (a motion controller of
// its own), the motion that first reaches a panel over the content would
// still go to the content, and so would a press right after it, as comes
// of a pointer set down at once rather than moved there.
void note_pointer_event(Content& content, GdkSurface* surface, GdkEvent* event) {
    GtkWidget* parent = content.layer != nullptr ? gtk_widget_get_parent(content.layer) : nullptr;
    GtkNative* native = parent != nullptr ? gtk_widget_get_native(parent) : nullptr;
    if (native == nullptr || event == nullptr || surface != gtk_native_get_surface(native)) return;
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_LEAVE_NOTIFY) {
        content.pointer_x = content.pointer_y = -1;
    } else if (type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY || type == GDK_BUTTON_PRESS) {
        double x = 0, y = 0, origin_x = 0, origin_y = 0, in_parent_x = 0, in_parent_y = 0;
        if (!gdk_event_get_position(event, &x, &y)) return;
        gtk_native_get_surface_transform(native, &origin_x, &origin_y);
        if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), parent, x - origin_x, y - origin_y, &in_parent_x,
                                              &in_parent_y)) {
            return;
        }
        content.pointer_x = in_parent_x;
        content.pointer_y = in_parent_y;
    } else {
        return;
    }
    retarget_layer(content);
}

gboolean on_surface_event(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer data) {
    if (n_values < 2) return TRUE;
    auto* surface = static_cast<GdkSurface*>(g_value_peek_pointer(&values[0]));
    auto* event = static_cast<GdkEvent*>(g_value_peek_pointer(&values[1]));
    // Called from GLib's C frames: nothing may unwind into them.
    contain_exceptions("pointer event", [&] { note_pointer_event(*static_cast<Content*>(data), surface, event); });
    return TRUE;  // stays hooked
}

void watch_pointer(Content& content) {
    if (content.pointer_hook != 0) return;
    content.pointer_hook =
        g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, on_surface_event, &content, nullptr);
}

OpResult content_overlay(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    if (content == nullptr) return std::unexpected(std::string("window main does not exist"));
    const auto open = args.find("open");
    if (open == args.end() || !open->is_boolean()) return std::unexpected(std::string("content.overlay needs open"));
    std::vector<OverlayArea> rects;
    const auto given = args.find("rects");
    if (given != args.end() && given->is_array()) {
        for (const Json& rect : *given) {
            const auto area = page_area_of(rect);
            if (!area) return std::unexpected("content.overlay: " + area.error());
            // The corners' radius is optional: square where it is missing or unusable.
            const auto radius = rect.find("radius");
            const double r = radius != rect.end() && radius->is_number() && std::isfinite(radius->get<double>())
                                 ? std::max(0.0, radius->get<double>())
                                 : 0.0;
            rects.push_back(OverlayArea{*area, r});
        }
    }
    const auto modal = args.find("modal");
    content->overlay_open = open->get<bool>();
    content->overlay_modal = modal == args.end() || !modal->is_boolean() || modal->get<bool>();
    content->overlay_rects = content->overlay_open ? std::move(rects) : std::vector<OverlayArea>{};
    if (content->mirror != nullptr) gtk_widget_queue_draw(content->mirror);
    watch_pointer(*content);
    retarget_layer(*content);
    return Json(nullptr);
}

// Stops the tab's load; a page that no longer answers is ended instead,
// and reported stopped.
OpResult content_stop(Shell& shell, const Json& args) {
    const auto id = string_arg(args, "tab").value_or("");
    ContentTab* tab = find_tab(shell, id);
    if (tab == nullptr || tab->view == nullptr) return no_tab(id);
    if (webkit_web_view_get_is_web_process_responsive(tab->view)) {
        webkit_web_view_stop_loading(tab->view);
    } else {
        webkit_web_view_terminate_web_process(tab->view);
    }
    return Json(nullptr);
}

OpResult content_close(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    const auto id = string_arg(args, "tab").value_or("");
    ContentTab* tab = find_tab(shell, id);
    if (content == nullptr || tab == nullptr) return no_tab(id);
    cancel_tab_downloads(shell, id);
    drop_view(*content, *tab);
    content->tabs.erase(id);
    if (content->shown == id) content->shown.clear();
    show_only(*content);
    return Json(nullptr);
}

// Destroys a hidden tab's view, which ends its web process, and keeps its
// history: the next content.open of the tab shows it again from there.
OpResult content_discard(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    const auto id = string_arg(args, "tab").value_or("");
    ContentTab* tab = find_tab(shell, id);
    if (content == nullptr || tab == nullptr) return no_tab(id);
    if (content->shown == id) return std::unexpected(std::string("the shown view is never discarded"));
    if (tab->view == nullptr) return Json(nullptr);
    tab->saved = save_session(tab->view);
    // Ended here rather than left to the engine, which would keep the idle
    // process for a later page of the same site, and its memory with it.
    g_signal_handlers_disconnect_by_data(tab->view, tab);
    webkit_web_view_terminate_web_process(tab->view);
    drop_view(*content, *tab);
    tab->provisional = false;
    tab->traversal = false;
    return Json(nullptr);
}

OpResult content_focus(Shell& shell, const Json& args) {
    const auto id = string_arg(args, "tab").value_or("");
    ContentTab* tab = find_tab(shell, id);
    if (tab == nullptr || tab->view == nullptr) return no_tab(id);
    gtk_widget_grab_focus(GTK_WIDGET(tab->view));
    return Json(nullptr);
}

// The labels with a data folder of their own.
std::vector<std::string> labels_with_data() {
    std::vector<std::string> labels;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(browser_dir() / "realms", error)) {
        const std::string name = entry.path().filename().string();
        if (is_storage_label(name) && entry.is_directory(error) && !fs::is_empty(entry.path(), error)) {
            labels.push_back(name);
        }
    }
    std::ranges::sort(labels);
    return labels;
}

// A live session's data is cleared through its network process, which
// keeps its files open; a realm without one loses its folders.
OpResult content_clear_data(Shell& shell, const Json& args) {
    Content* content = content_of(shell);
    std::vector<std::string> labels;
    if (const auto label = string_arg(args, "label")) {
        if (!is_storage_label(*label)) return std::unexpected(std::string("not a realm label"));
        labels.push_back(*label);
    } else {
        labels = labels_with_data();
        if (content != nullptr) {
            for (const auto& [label, session] : content->sessions) labels.push_back(label);
        }
    }
    for (const std::string& label : labels) {
        WebKitNetworkSession* live = nullptr;
        if (content != nullptr) {
            if (const auto it = content->sessions.find(label); it != content->sessions.end()) live = it->second;
        }
        if (live != nullptr) {
            webkit_website_data_manager_clear(webkit_network_session_get_website_data_manager(live),
                                              WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
            continue;
        }
        std::error_code error;
        fs::remove_all(realm_data_dir(label), error);
        if (error) return std::unexpected("remove " + realm_data_dir(label).string() + ": " + error.message());
        fs::remove_all(realm_cache_dir(label), error);
    }
    return Json(nullptr);
}

OpResult content_realms_with_data(Shell&, const Json&) { return Json(labels_with_data()); }

// ---- keys -----------------------------------------------------------------

ContentTab* focused_tab(Shell& shell) {
    Content* content = content_of(shell);
    if (content == nullptr || shell.window == nullptr) return nullptr;
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(shell.window));
    for (auto& [id, tab] : content->tabs) {
        if (tab->view != nullptr && focus != nullptr &&
            (focus == GTK_WIDGET(tab->view) || gtk_widget_is_ancestor(focus, GTK_WIDGET(tab->view)))) {
            return tab.get();
        }
    }
    return nullptr;
}

// The shortcuts after which the interface types: the address field, a new
// tab, the find bar.
bool takes_keyboard(const TypedKey& key) {
    const bool ctrl_letter = key.ctrl && key.key.size() == 1 && std::string_view("lLtTfF").contains(key.key[0]);
    const bool alt_d = key.alt && (key.key == "d" || key.key == "D");
    return ctrl_letter || alt_d || key.key == "F3" || key.key == "F6";
}

gboolean on_content_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    ContentTab* tab = focused_tab(shell);
    const char* name = gdk_keyval_name(keyval);
    const auto key =
        chrome_shortcut(name != nullptr ? name : "", gdk_keyval_to_unicode(keyval), (state & GDK_CONTROL_MASK) != 0,
                        (state & GDK_SHIFT_MASK) != 0, (state & GDK_ALT_MASK) != 0);
    if (tab == nullptr) {
        // Anywhere else Ctrl+Tab is GTK's key for moving the focus, which
        // would hand it to a realm's view; in this window it means the next
        // tab, so it goes to the interface as from a page.
        if (!key || key->key != "Tab") return FALSE;
    } else if (keyval == GDK_KEY_Escape) {
        if (!webkit_web_view_is_loading(tab->view)) return FALSE;
        webkit_web_view_stop_loading(tab->view);
        return TRUE;
    }
    if (!key) return FALSE;
    if (takes_keyboard(*key) && shell.view != nullptr) gtk_widget_grab_focus(GTK_WIDGET(shell.view));
    emit_event(shell, "content.shortcut",
               Json{{"key", key->key}, {"ctrl", key->ctrl}, {"shift", key->shift}, {"alt", key->alt}});
    return TRUE;
}

// ---- test operations --------------------------------------------------------

void evaluate_in_tab(ContentTab& tab, const std::string& script, ContentReply reply) {
    auto* boxed = new ContentReply(std::move(reply));
    webkit_web_view_call_async_javascript_function(
        tab.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ContentReply> done(static_cast<ContentReply*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
                std::string message = error != nullptr ? error->message : "the script failed";
                g_clear_error(&error);
                contain_exceptions("content script reply", [&] { (*done)(std::unexpected(message)); });
                return;
            }
            std::string text;
            if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                char* s = jsc_value_to_string(value);
                text = s != nullptr ? s : "";
                g_free(s);
            }
            g_object_unref(value);
            contain_exceptions("content script reply", [&] { (*done)(Json(text)); });
        },
        boxed);
}

// The colour the window draws at each point (the interface view's
// coordinates), from a rendering of the whole window content.
OpResult window_pixels(Shell& shell, const Json& args) {
    if (shell.window == nullptr) return std::unexpected(std::string("window main does not exist"));
    GtkWidget* child = gtk_window_get_child(shell.window);
    const int width = gtk_widget_get_width(child);
    const int height = gtk_widget_get_height(child);
    if (width <= 0 || height <= 0) return std::unexpected(std::string("the window is not laid out"));
    GdkPaintable* paintable = gtk_widget_paintable_new(child);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (node == nullptr) return std::unexpected(std::string("nothing drawn"));
    const graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture =
        gsk_renderer_render_texture(gtk_native_get_renderer(GTK_NATIVE(shell.window)), node, &viewport);
    gsk_render_node_unref(node);
    std::vector<guchar> pixels(static_cast<std::size_t>(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width) * 4);
    g_object_unref(texture);
    Json colours = Json::array();
    for (const auto& point : args.value("points", Json::array())) {
        const int x = point.is_array() && point.size() == 2 ? point[0].get<int>() : -1;
        const int y = point.is_array() && point.size() == 2 ? point[1].get<int>() : -1;
        if (x < 0 || y < 0 || x >= width || y >= height) {
            colours.push_back(nullptr);
            continue;
        }
        const guchar* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];  // B, G, R, A
        char colour[8];
        g_snprintf(colour, sizeof colour, "#%02x%02x%02x", p[2], p[1], p[0]);
        colours.push_back(colour);
    }
    return colours;
}

}  // namespace

GtkWidget* create_content_layer(Shell& shell) {
    auto content = std::make_shared<Content>();
    content->context = webkit_web_context_new();
    content->layer = content_layer_new(shell);
    GtkEventController* wheel = gtk_event_controller_scroll_new(static_cast<GtkEventControllerScrollFlags>(
        GTK_EVENT_CONTROLLER_SCROLL_VERTICAL | GTK_EVENT_CONTROLLER_SCROLL_DISCRETE));
    gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
    g_signal_connect(wheel, "scroll", G_CALLBACK(on_content_scroll), &shell);
    gtk_widget_add_controller(content->layer, wheel);
    g_object_add_weak_pointer(G_OBJECT(content->layer), reinterpret_cast<gpointer*>(&content->layer));
    gtk_widget_set_hexpand(content->layer, TRUE);
    gtk_widget_set_vexpand(content->layer, TRUE);
    shell.content = std::move(content);
    return shell.content->layer;
}

GtkWidget* create_overlay_mirror(Shell& shell) {
    Content* content = content_of(shell);
    GtkWidget* mirror = overlay_mirror_new(shell, GTK_WIDGET(shell.view));
    if (content != nullptr) {
        content->mirror = mirror;
        g_object_add_weak_pointer(G_OBJECT(mirror), reinterpret_cast<gpointer*>(&content->mirror));
    }
    return mirror;
}

void watch_content_keys(Shell& shell) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_content_key), &shell);
    gtk_widget_add_controller(GTK_WIDGET(shell.window), keys);
}

void close_all_content(Shell& shell) {
    Content* content = content_of(shell);
    if (content == nullptr) return;
    for (auto& [id, tab] : content->tabs) {
        cancel_tab_downloads(shell, id);
        drop_view(*content, *tab);
    }
    content->tabs.clear();
    content->shown.clear();
}

bool content_shown(const Shell& shell) { return shown_content_view(shell) != nullptr; }

bool interface_takes(const Shell& shell, double x, double y) {
    const Content* content = shell.content.get();
    if (content == nullptr) return true;
    return interface_takes_point(x, y, content->area, content_shown(shell),
                                 content->overlay_open && content->overlay_modal);
}

WebKitWebView* content_view_of(Shell& shell, std::string_view tab) {
    ContentTab* found = find_tab(shell, tab);
    return found == nullptr ? nullptr : found->view;
}

WebKitWebView* shown_content_view(const Shell& shell) {
    const Content* content = shell.content.get();
    if (content == nullptr || content->shown.empty()) return nullptr;
    const auto it = content->tabs.find(content->shown);
    return it == content->tabs.end() ? nullptr : it->second->view;
}

std::vector<GskRoundedRect> overlay_rects(const Shell& shell) {
    std::vector<GskRoundedRect> rects;
    const Content* content = shell.content.get();
    if (content == nullptr) return rects;
    for (const auto& [a, radius] : content->overlay_rects) {
        const graphene_rect_t box = GRAPHENE_RECT_INIT(static_cast<float>(a.x), static_cast<float>(a.y),
                                                       static_cast<float>(a.width), static_cast<float>(a.height));
        GskRoundedRect rounded;
        gsk_rounded_rect_init_from_rect(&rounded, &box, static_cast<float>(radius));
        // A radius larger than the box would draw nothing sensible.
        gsk_rounded_rect_normalize(&rounded);
        rects.push_back(rounded);
    }
    return rects;
}

std::optional<ContentTabRef> content_tab_of(const Shell& shell, WebKitWebView* view) {
    const Content* content = shell.content.get();
    if (content == nullptr || view == nullptr) return std::nullopt;
    for (const auto& [id, tab] : content->tabs) {
        if (tab->view == view) return ContentTabRef{tab->id, tab->label};
    }
    return std::nullopt;
}

graphene_rect_t content_area(const Shell& shell) {
    const Content* content = shell.content.get();
    if (content == nullptr) return GRAPHENE_RECT_INIT(0, 0, 0, 0);
    const PageArea& a = content->area;
    return GRAPHENE_RECT_INIT(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width),
                              static_cast<float>(a.height));
}

std::optional<std::string> content_label(const Shell& shell, std::string_view tab) {
    const Content* content = shell.content.get();
    if (content == nullptr) return std::nullopt;
    const auto it = content->tabs.find(tab);
    if (it == content->tabs.end() || it->second->view == nullptr) return std::nullopt;
    return it->second->label;
}

std::vector<std::pair<std::string, WebKitWebView*>> content_views_of(const Shell& shell, std::string_view label) {
    std::vector<std::pair<std::string, WebKitWebView*>> views;
    if (const Content* content = shell.content.get()) {
        for (const auto& [id, tab] : content->tabs) {
            if (tab->view != nullptr && tab->label == label) views.emplace_back(id, tab->view);
        }
    }
    return views;
}

const std::vector<std::pair<std::string_view, ContentOp>>& content_operations() {
    static const std::vector<std::pair<std::string_view, ContentOp>> kOps{
        {"content.open", content_open},
        {"content.show", content_show},
        {"content.place", content_place},
        {"content.overlay", content_overlay},
        {"content.stop", content_stop},
        {"content.close", content_close},
        {"content.discard", content_discard},
        {"content.focus", content_focus},
        {"content.zoom", content_zoom},
        {"content.clear_data", content_clear_data},
        {"content.realms_with_data", content_realms_with_data},
        {"content.find", content_find},
        {"content.find_stop", content_find_stop},
    };
    static const auto kAll = [] {
        auto all = kOps;
        all.insert(all.end(), download_operations().begin(), download_operations().end());
        return all;
    }();
    return kAll;
}

bool run_test_content_op(Shell& shell, std::string_view op, const Json& args, ContentReply reply) {
    if (op == "bench.window_pixels") {
        reply(window_pixels(shell, args));
        return true;
    }
    if (op == "bench.last_menu") {
        reply(last_menu_report());
        return true;
    }
    if (op == "bench.content_views") {
        Json live = Json::array();
        Json discarded = Json::array();
        if (const Content* content = content_of(shell)) {
            for (const auto& [id, tab] : content->tabs) (tab->view != nullptr ? live : discarded).push_back(id);
        }
        reply(Json{{"live", std::move(live)}, {"discarded", std::move(discarded)}});
        return true;
    }
    if (op != "bench.content_eval" && op != "bench.content_crash" && op != "bench.content_times") return false;
    const auto id = string_arg(args, "tab").value_or("");
    ContentTab* tab = find_tab(shell, id);
    if (tab == nullptr || tab->view == nullptr) {
        reply(no_tab(id));
        return true;
    }
    if (op == "bench.content_times") {
        const auto ms = [](gint64 us) { return us == 0 ? Json(nullptr) : Json(static_cast<double>(us) / 1000.0); };
        const auto& times = tab->bench;
        reply(Json{{"request", ms(times.request)},
                   {"commit", ms(times.commit)},
                   {"painted", ms(times.painted)},
                   {"show", ms(times.show)},
                   {"shown", ms(times.shown)}});
        return true;
    }
    if (op == "bench.content_crash") {
        webkit_web_view_terminate_web_process(tab->view);
        reply(Json(nullptr));
        return true;
    }
    evaluate_in_tab(*tab, string_arg(args, "script").value_or(""), std::move(reply));
    return true;
}

}  // namespace nolt::shell
