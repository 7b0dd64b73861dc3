#pragma once

// What a discarded content view leaves behind: its back/forward list, each
// item with the page's scroll position and form state as the engine keeps
// them, so a fresh view in the same realm session shows the tab again where
// it was. Main thread only.
#include <webkit/webkit.h>

#include <memory>
#include <string>

namespace nolt::shell {

struct SessionStateUnref {
    void operator()(WebKitWebViewSessionState* state) const { webkit_web_view_session_state_unref(state); }
};
using SavedSession = std::unique_ptr<WebKitWebViewSessionState, SessionStateUnref>;

// The view's session as it is now. Null when the view has nothing to keep
// (it never committed a page).
SavedSession save_session(WebKitWebView* view);

// Puts `saved` into `view`, which must not have loaded anything yet. When
// the restored current item shows `url`, loads that item again (the engine
// then restores its scroll position) and answers true; else the list is
// kept and nothing is loaded, so the caller loads `url` itself.
bool resume_session(WebKitWebView* view, WebKitWebViewSessionState* saved, const std::string& url);

}  // namespace nolt::shell
