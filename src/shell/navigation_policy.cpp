// Every navigation the page starts, and every window it tries to open, put
// to the navigation policy (core/policy.h): WebKit's own default would allow
// them all.
#include "core/policy.h"
#include "fault.h"
#include "shell.h"

namespace nolt::shell {

namespace {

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

// window.open comes here, not through the policy decision above. The page
// never gets a second window; the same policy decides whether the address
// goes to the system (an https page the user's click or key asked for).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (verdict_for(action, uri, true) == Navigation::OpenExternally) launch_default(uri);
    return nullptr;
}

}  // namespace

void apply_navigation_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace nolt::shell
