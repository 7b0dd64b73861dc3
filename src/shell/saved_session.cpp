#include "saved_session.h"

namespace nolt::shell {

SavedSession save_session(WebKitWebView* view) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
    if (webkit_back_forward_list_get_current_item(list) == nullptr) return nullptr;
    return SavedSession(webkit_web_view_get_session_state(view));
}

bool resume_session(WebKitWebView* view, WebKitWebViewSessionState* saved, const std::string& url) {
    if (saved == nullptr) return false;
    webkit_web_view_restore_session_state(view, saved);
    WebKitBackForwardListItem* current =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    if (current == nullptr || url != webkit_back_forward_list_item_get_uri(current)) return false;
    webkit_web_view_go_to_back_forward_list_item(view, current);
    return true;
}

}  // namespace nolt::shell
