#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "content_policy.h"

namespace nolt::shell {
namespace {

constexpr std::string_view kGateway = "http://127.0.0.1:8080/gw/";
constexpr std::string_view kBase = "http://127.0.0.1:8080/gw/lab/";

struct DisplayCase {
    const char* name;
    const char* url;
    const char* base;
    std::optional<std::string> display;
};

class DisplayAddress : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayAddress, ShowsTheRealmAndWhatFollowsItsBase) {
    EXPECT_EQ(display_address(GetParam().url, GetParam().base, "lab"), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayAddress,
    ::testing::Values(
        DisplayCase{"base", "http://127.0.0.1:8080/gw/lab/", kBase.data(), "vorn://lab.vorn/"},
        DisplayCase{"base_without_slash", "http://127.0.0.1:8080/gw/lab", kBase.data(), "vorn://lab.vorn/"},
        DisplayCase{"page", "http://127.0.0.1:8080/gw/lab/links.html", kBase.data(), "vorn://lab.vorn/links.html"},
        DisplayCase{"query_and_fragment", "http://127.0.0.1:8080/gw/lab/a/b?x=1#end", kBase.data(),
                    "vorn://lab.vorn/a/b?x=1#end"},
        DisplayCase{"host_case", "HTTP://127.0.0.1:8080/gw/lab/x", kBase.data(), "vorn://lab.vorn/x"},
        DisplayCase{"path_case_matters", "http://127.0.0.1:8080/GW/lab/x", kBase.data(), std::nullopt},
        DisplayCase{"other_realm", "http://127.0.0.1:8080/gw/orchard/", kBase.data(), std::nullopt},
        DisplayCase{"label_prefix", "http://127.0.0.1:8080/gw/labs/", kBase.data(), std::nullopt},
        DisplayCase{"other_port", "http://127.0.0.1:8081/gw/lab/", kBase.data(), std::nullopt},
        DisplayCase{"dot_dot_out", "http://127.0.0.1:8080/gw/lab/../orchard/", kBase.data(), std::nullopt},
        DisplayCase{"encoded_dot_dot", "http://127.0.0.1:8080/gw/lab/%2E%2e/orchard/", kBase.data(), std::nullopt},
        DisplayCase{"dots_in_a_name", "http://127.0.0.1:8080/gw/lab/a..b", kBase.data(), "vorn://lab.vorn/a..b"},
        DisplayCase{"local_origin", "http://localhost:9000/docs/", "http://localhost:9000/", "vorn://lab.vorn/docs/"},
        DisplayCase{"local_origin_bare", "http://localhost:9000", "http://localhost:9000/", "vorn://lab.vorn/"},
        DisplayCase{"host_prefix", "http://localhost:90001/", "http://localhost:9000/", std::nullopt},
        DisplayCase{"userinfo_trick", "http://localhost:9000@evil/", "http://localhost:9000/", std::nullopt},
        DisplayCase{"base_without_trailing_slash", "http://localhost:9000/x", "http://localhost:9000", std::nullopt},
        DisplayCase{"not_a_url", "lab", kBase.data(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinkCase {
    const char* name;
    ContentNavigation request;
    ContentVerdict verdict;
    std::string label = {};
    std::string url = {};
    std::string input = {};
};

ContentNavigation main_frame(const char* uri, bool click) {
    return ContentNavigation{uri, kBase, kGateway, true, false, false, click};
}
ContentNavigation new_window(const char* uri, bool click) {
    return ContentNavigation{uri, kBase, kGateway, true, true, false, click};
}
ContentNavigation redirect(const char* uri) {
    return ContentNavigation{uri, kBase, kGateway, true, false, true, false};
}
ContentNavigation subframe(const char* uri) {
    return ContentNavigation{uri, kBase, kGateway, false, false, false, false};
}

class LinkPolicy : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkPolicy, Decides) {
    const LinkCase& c = GetParam();
    const ContentDecision decision = decide_content_navigation(c.request);
    EXPECT_EQ(decision.verdict, c.verdict);
    EXPECT_EQ(decision.label, c.label);
    EXPECT_EQ(decision.url, c.url);
    EXPECT_EQ(decision.input, c.input);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkPolicy,
    ::testing::Values(
        LinkCase{"same_realm_click", main_frame("http://127.0.0.1:8080/gw/lab/links.html", true), ContentVerdict::Stay},
        LinkCase{"same_realm_script", main_frame("http://127.0.0.1:8080/gw/lab/x", false), ContentVerdict::Stay},
        LinkCase{"same_realm_redirect", redirect("http://127.0.0.1:8080/gw/lab/next"), ContentVerdict::Stay},
        LinkCase{"other_realm_gateway", main_frame("http://127.0.0.1:8080/gw/orchard/basket.html", true),
                 ContentVerdict::OpenRealm, "orchard", "http://127.0.0.1:8080/gw/orchard/basket.html"},
        LinkCase{"other_realm_bare", main_frame("http://127.0.0.1:8080/gw/orchard", true), ContentVerdict::OpenRealm,
                 "orchard", "http://127.0.0.1:8080/gw/orchard/"},
        LinkCase{"other_realm_bad_label", main_frame("http://127.0.0.1:8080/gw/Orchard/", true),
                 ContentVerdict::Refuse},
        LinkCase{"gateway_root", main_frame("http://127.0.0.1:8080/gw/", true), ContentVerdict::Refuse},
        LinkCase{"escape_by_dot_dot", main_frame("http://127.0.0.1:8080/gw/lab/../../admin", false),
                 ContentVerdict::Refuse},
        LinkCase{"vorn_link", main_frame("vorn://orchard.vorn/", true), ContentVerdict::OpenRealm, "", "",
                 "vorn://orchard.vorn/"},
        LinkCase{"vorn_upper_case", main_frame("VORN:atlas", false), ContentVerdict::OpenRealm, "", "", "VORN:atlas"},
        LinkCase{"external_click", main_frame("https://example.org/", true), ContentVerdict::External},
        LinkCase{"external_script", main_frame("https://example.org/", false), ContentVerdict::Refuse},
        LinkCase{"external_redirect", redirect("https://example.org/"), ContentVerdict::Refuse},
        LinkCase{"other_realm_redirect", redirect("http://127.0.0.1:8080/gw/orchard/"), ContentVerdict::Refuse},
        LinkCase{"mailto_click", main_frame("mailto:someone@example.org", true), ContentVerdict::External},
        LinkCase{"tel_click", main_frame("tel:+15555550100", true), ContentVerdict::External},
        LinkCase{"javascript", main_frame("javascript:alert(1)", true), ContentVerdict::Refuse},
        LinkCase{"data", main_frame("data:text/html,x", true), ContentVerdict::Refuse},
        LinkCase{"file", main_frame("file:///etc/passwd", true), ContentVerdict::Refuse},
        LinkCase{"interface", main_frame("nolt://localhost/index.html", true), ContentVerdict::Refuse},
        LinkCase{"ipc", main_frame("ipc://localhost/set_name", true), ContentVerdict::Refuse},
        LinkCase{"about_blank_main", main_frame("about:blank", false), ContentVerdict::Refuse},
        LinkCase{"blank_same_realm", new_window("http://127.0.0.1:8080/gw/lab/", true), ContentVerdict::NewTab, "",
                 "http://127.0.0.1:8080/gw/lab/"},
        LinkCase{"script_open_same_realm", new_window("http://127.0.0.1:8080/gw/lab/x", false), ContentVerdict::NewTab,
                 "", "http://127.0.0.1:8080/gw/lab/x"},
        LinkCase{"blank_other_realm", new_window("http://127.0.0.1:8080/gw/atlas/", true), ContentVerdict::OpenRealm,
                 "atlas", "http://127.0.0.1:8080/gw/atlas/"},
        LinkCase{"blank_external_click", new_window("https://example.org/", true), ContentVerdict::External},
        LinkCase{"script_open_external", new_window("https://example.org/", false), ContentVerdict::Refuse},
        LinkCase{"blank_javascript", new_window("javascript:1", true), ContentVerdict::Refuse},
        LinkCase{"frame_http", subframe("https://maps.example.org/embed"), ContentVerdict::Stay},
        LinkCase{"frame_about_blank", subframe("about:blank"), ContentVerdict::Stay},
        LinkCase{"frame_srcdoc", subframe("about:srcdoc"), ContentVerdict::Stay},
        LinkCase{"frame_interface", subframe("nolt://localhost/index.html"), ContentVerdict::Refuse},
        LinkCase{"frame_data", subframe("data:text/html,x"), ContentVerdict::Refuse},
        LinkCase{"frame_file", subframe("file:///etc/passwd"), ContentVerdict::Refuse},
        LinkCase{"frame_javascript", subframe("javascript:1"), ContentVerdict::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

// A local origin has no gateway: an address that looks like one of its
// realms is only an external link.
TEST(LinkPolicy, ALocalOriginHasNoOtherRealms) {
    const ContentDecision decision = decide_content_navigation(
        ContentNavigation{"http://localhost:9001/other/", "http://localhost:9000/", "", true, false, false, true});
    EXPECT_EQ(decision.verdict, ContentVerdict::External);
}

struct PointCase {
    const char* name;
    double x;
    double y;
    bool content_shown;
    bool overlay_open;
    bool interface;
};

class InputRegion : public ::testing::TestWithParam<PointCase> {};

TEST_P(InputRegion, GivesThePageAreaToTheContentOnlyWhileNothingIsOpen) {
    const PointCase& c = GetParam();
    const PageArea area{10, 100, 500, 300};
    EXPECT_EQ(interface_takes_point(c.x, c.y, area, c.content_shown, c.overlay_open), c.interface);
}

INSTANTIATE_TEST_SUITE_P(Table, InputRegion,
                         ::testing::Values(PointCase{"inside", 200, 200, true, false, false},
                                           PointCase{"top_left_corner", 10, 100, true, false, false},
                                           PointCase{"right_edge", 510, 200, true, false, true},
                                           PointCase{"bottom_edge", 200, 400, true, false, true},
                                           PointCase{"above", 200, 99.5, true, false, true},
                                           PointCase{"left_of", 9.5, 200, true, false, true},
                                           PointCase{"overlay_open", 200, 200, true, true, true},
                                           PointCase{"no_content_shown", 200, 200, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AsideCase {
    const char* name;
    double x;
    double y;
    bool overlay_open;
    bool modal;
    bool aside;
};

class LayerAside : public ::testing::TestWithParam<AsideCase> {};

TEST_P(LayerAside, StepsAsideForOverlaysOnly) {
    const AsideCase& c = GetParam();
    const std::vector<PageArea> rects{{600, 100, 300, 60}, {10, 10, 50, 50}};
    EXPECT_EQ(layer_steps_aside(c.x, c.y, c.overlay_open, c.modal, rects), c.aside);
}

INSTANTIATE_TEST_SUITE_P(Table, LayerAside,
                         ::testing::Values(AsideCase{"none_open", 700, 120, false, true, false},
                                           AsideCase{"modal_everywhere", 300, 300, true, true, true},
                                           AsideCase{"passive_inside", 700, 120, true, false, true},
                                           AsideCase{"passive_second_rect", 20, 20, true, false, true},
                                           AsideCase{"passive_outside", 300, 300, true, false, false},
                                           AsideCase{"passive_left_top_edge", 600, 100, true, false, true},
                                           AsideCase{"passive_right_edge", 900, 120, true, false, false},
                                           AsideCase{"passive_bottom_edge", 700, 160, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    const char* keyval;
    char32_t character;
    bool ctrl;
    bool shift;
    bool alt;
    std::optional<std::string> key;
};

class ChromeShortcuts : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ChromeShortcuts, TakesOnlyTheChromesKeys) {
    const KeyCase& c = GetParam();
    const auto taken = chrome_shortcut(c.keyval, c.character, c.ctrl, c.shift, c.alt);
    ASSERT_EQ(taken.has_value(), c.key.has_value());
    if (!taken) return;
    EXPECT_EQ(taken->key, *c.key);
    EXPECT_EQ(taken->ctrl, c.ctrl);
    EXPECT_EQ(taken->shift, c.shift);
    EXPECT_EQ(taken->alt, c.alt);
}

INSTANTIATE_TEST_SUITE_P(Table, ChromeShortcuts,
                         ::testing::Values(KeyCase{"ctrl_l", "l", U'l', true, false, false, "l"},
                                           KeyCase{"ctrl_caps_l", "L", U'L', true, false, false, "L"},
                                           KeyCase{"ctrl_t", "t", U't', true, false, false, "t"},
                                           KeyCase{"ctrl_shift_t", "T", U'T', true, true, false, "T"},
                                           KeyCase{"ctrl_w", "w", U'w', true, false, false, "w"},
                                           KeyCase{"ctrl_r", "r", U'r', true, false, false, "r"},
                                           KeyCase{"ctrl_q", "q", U'q', true, false, false, "q"},
                                           KeyCase{"ctrl_3", "3", U'3', true, false, false, "3"},
                                           KeyCase{"ctrl_tab", "Tab", 0, true, false, false, "Tab"},
                                           KeyCase{"ctrl_shift_tab", "ISO_Left_Tab", 0, true, true, false, "Tab"},
                                           KeyCase{"ctrl_page_down", "Page_Down", 0, true, false, false, "PageDown"},
                                           KeyCase{"f5", "F5", 0, false, false, false, "F5"},
                                           KeyCase{"ctrl_f", "f", U'f', true, false, false, "f"},
                                           KeyCase{"f3", "F3", 0, false, false, false, "F3"},
                                           KeyCase{"shift_f3", "F3", 0, false, true, false, "F3"},
                                           KeyCase{"plain_f", "f", U'f', false, false, false, std::nullopt},
                                           KeyCase{"alt_left", "Left", 0, false, false, true, "ArrowLeft"},
                                           KeyCase{"alt_right", "Right", 0, false, false, true, "ArrowRight"},
                                           KeyCase{"plain_l", "l", U'l', false, false, false, std::nullopt},
                                           KeyCase{"ctrl_c", "c", U'c', true, false, false, std::nullopt},
                                           KeyCase{"ctrl_shift_r", "R", U'R', true, true, false, "R"},
                                           KeyCase{"shift_f5", "F5", 0, false, true, false, "F5"},
                                           KeyCase{"ctrl_plus", "plus", U'+', true, true, false, "+"},
                                           KeyCase{"ctrl_equal", "equal", U'=', true, false, false, "="},
                                           KeyCase{"ctrl_keypad_plus", "KP_Add", U'+', true, false, false, "+"},
                                           KeyCase{"ctrl_minus", "minus", U'-', true, false, false, "-"},
                                           KeyCase{"ctrl_keypad_minus", "KP_Subtract", U'-', true, false, false, "-"},
                                           KeyCase{"ctrl_0", "0", U'0', true, false, false, "0"},
                                           KeyCase{"plain_minus", "minus", U'-', false, false, false, std::nullopt},
                                           KeyCase{"ctrl_alt_plus", "plus", U'+', true, false, true, std::nullopt},
                                           KeyCase{"plain_tab", "Tab", 0, false, false, false, std::nullopt},
                                           KeyCase{"left", "Left", 0, false, false, false, std::nullopt},
                                           KeyCase{"ctrl_alt_left", "Left", 0, true, false, true, std::nullopt},
                                           KeyCase{"ctrl_alt_t", "t", U't', true, false, true, std::nullopt},
                                           KeyCase{"escape", "Escape", 0, false, false, false, std::nullopt},
                                           KeyCase{"f6", "F6", 0, false, false, false, "F6"},
                                           KeyCase{"alt_d", "d", U'd', false, false, true, "d"},
                                           KeyCase{"plain_d", "d", U'd', false, false, false, std::nullopt},
                                           KeyCase{"ctrl_alt_d", "d", U'd', true, false, true, std::nullopt},
                                           KeyCase{"f7", "F7", 0, false, false, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DestinationCase {
    const char* name;
    const char* link;
    const char* destination;
};

class LinkDestinations : public testing::TestWithParam<DestinationCase> {};

TEST_P(LinkDestinations, NameRealmsByTheirVornAddress) {
    EXPECT_EQ(link_destination(GetParam().link, "http://gw.test/gw/atlas/", "atlas", "http://gw.test/gw/"),
              GetParam().destination);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkDestinations,
    testing::Values(
        DestinationCase{"within_the_realm", "http://gw.test/gw/atlas/regions/harbour.html?x=1#top",
                        "vorn://atlas.vorn/regions/harbour.html?x=1#top"},
        DestinationCase{"the_realms_first_page", "http://gw.test/gw/atlas/", "vorn://atlas.vorn/"},
        DestinationCase{"another_realm_of_the_gateway", "http://gw.test/gw/orchard/trees.html",
                        "vorn://orchard.vorn/trees.html"},
        DestinationCase{"another_realm_without_its_slash", "http://gw.test/gw/orchard", "vorn://orchard.vorn/"},
        DestinationCase{"the_gateway_itself", "http://gw.test/gw/", "http://gw.test/gw/"},
        DestinationCase{"a_look_alike_host", "http://gw.test.evil/gw/atlas/", "http://gw.test.evil/gw/atlas/"},
        DestinationCase{"the_web", "https://example.org/", "https://example.org/"},
        DestinationCase{"a_vorn_link", "vorn://orchard.vorn/", "vorn://orchard.vorn/"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    unsigned button;
    bool ctrl;
    bool shift;
    LinkOpening opening;
};

class LinkClicks : public testing::TestWithParam<ClickCase> {};

TEST_P(LinkClicks, OpenWhereTheClickAsks) {
    EXPECT_EQ(link_opening(GetParam().button, GetParam().ctrl, GetParam().shift), GetParam().opening);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkClicks,
                         testing::Values(ClickCase{"left", 1, false, false, LinkOpening::Here},
                                         ClickCase{"shift_left", 1, false, true, LinkOpening::Here},
                                         ClickCase{"middle", 2, false, false, LinkOpening::BackgroundTab},
                                         ClickCase{"ctrl_left", 1, true, false, LinkOpening::BackgroundTab},
                                         ClickCase{"ctrl_shift_left", 1, true, true, LinkOpening::NewTab},
                                         ClickCase{"shift_middle", 2, false, true, LinkOpening::NewTab},
                                         ClickCase{"keyboard_return", 0, false, false, LinkOpening::Here}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nolt::shell
