/*
 * Checks three decisions that limit what a page can do: whether a navigation stays in the app,
 * goes to another program or is refused, which URI schemes count as external, and which operations
 * the window's access table grants. The first two are tables of inputs and expected answers. The
 * third takes its list from app_config(), so a change to the configuration can fail here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "embedded.h"
#include "policy.h"

namespace nolt::shell {
namespace {

constexpr std::string_view kOrigin = "nolt://localhost";

struct NavCase {
    const char* name;
    NavigationRequest request;
    Navigation decision;
};

class NavigationPolicy : public ::testing::TestWithParam<NavCase> {};

TEST_P(NavigationPolicy, Decides) { EXPECT_EQ(decide_navigation(GetParam().request, kOrigin), GetParam().decision); }

INSTANTIATE_TEST_SUITE_P(
    Table, NavigationPolicy,
    ::testing::Values(NavCase{"app_page", {"nolt://localhost/index.html", false, false, false}, Navigation::Allow},
                      NavCase{"app_root", {"nolt://localhost", false, false, false}, Navigation::Allow},
                      NavCase{"app_case", {"NOLT://LOCALHOST/x", false, false, true}, Navigation::Allow},
                      NavCase{"lookalike_host", {"nolt://localhost.evil/x", false, false, false}, Navigation::Refuse},
                      NavCase{"userinfo_trick", {"nolt://localhost@evil/x", false, false, false}, Navigation::Refuse},
                      NavCase{"web_in_place", {"https://example.org/", false, false, true}, Navigation::Refuse},
                      NavCase{"blank_https", {"https://example.org/", true, false, true}, Navigation::OpenExternally},
                      NavCase{"blank_mailto", {"mailto:a@b.c", true, false, true}, Navigation::OpenExternally},
                      NavCase{
                          "ctrl_click_http", {"HTTP://example.org/", false, true, true}, Navigation::OpenExternally},
                      NavCase{"shift_click_tel", {"tel:+1555", false, true, true}, Navigation::OpenExternally},
                      NavCase{"blank_file", {"file:///etc/passwd", true, false, true}, Navigation::Refuse},
                      NavCase{"blank_vorn", {"vorn://a.vorn/", true, false, true}, Navigation::Refuse},
                      NavCase{"blank_javascript", {"javascript:alert(1)", true, false, true}, Navigation::Refuse},
                      NavCase{"script_window_open", {"https://example.org/", true, false, false}, Navigation::Refuse},
                      NavCase{"blank_app_page", {"nolt://localhost/x", true, false, true}, Navigation::Refuse},
                      NavCase{"about_blank", {"about:blank", false, false, false}, Navigation::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

struct SchemeCase {
    const char* uri;
    bool external;
};

class ExternalSchemes : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(ExternalSchemes, OnlyTheFour) { EXPECT_EQ(is_external_scheme(GetParam().uri), GetParam().external); }

INSTANTIATE_TEST_SUITE_P(Table, ExternalSchemes,
                         ::testing::Values(SchemeCase{"http://a", true}, SchemeCase{"HTTPS://a", true},
                                           SchemeCase{"mailto:x@y", true}, SchemeCase{"tel:1", true},
                                           SchemeCase{"ftp://a", false}, SchemeCase{"file:///", false},
                                           SchemeCase{"httpx://a", false}, SchemeCase{"//a", false},
                                           SchemeCase{"", false}, SchemeCase{"java script:x", false}));

// The window's table grants what the interface needs and nothing that would
// let a page script close, retitle or reshape the window.
TEST(AccessTable, GrantsTheInterfaceItsCallsAndRefusesTheRest) {
    const auto allowed = app_config().access;
    // An operation the interface starts to use has to be granted in the configuration and added
    // here.
    for (const char* op :
         {"event.listen", "event.unlisten", "event.emit", "deep_link.get_current", "window.start_dragging",
          "window.toggle_maximize", "window.set_focus", "window.show", "window.unminimize", "window.inner_size",
          "window.is_maximized", "opener.open_url", "opener.reveal_item", "app.version"}) {
        EXPECT_TRUE(access_allows(allowed, op)) << op;
    }
    // Related operations are told apart one by one: deep_link.get_current is granted above, while
    // deep_link.register is refused. The last entry is a granted name with a space after it, so
    // names must match exactly, without trimming.
    for (const char* op : {"window.close", "window.set_title", "window.minimize", "window.set_size", "window.destroy",
                           "deep_link.register", "deep_link.unregister", "shell.execute", "Window.close", "",
                           "window.start_dragging "}) {
        EXPECT_FALSE(access_allows(allowed, op)) << op;
    }
}

}  // namespace
}  // namespace nolt::shell
