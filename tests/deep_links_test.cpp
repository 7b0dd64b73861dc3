/*
 * Checks how `vorn:` links are picked out of argument lists, written to the log and handed to the
 * application. Three table-driven suites pass lists to accepted_deep_links, second_launch_links
 * and list_notation and compare whole results; the two filters differ in that second_launch_links
 * keeps an argument as typed while accepted_deep_links trims it. The EmitDeepLinks tests then run
 * emit_deep_links against a recording target and a string stream, so that event, window call and
 * log line are checked together. The last test pins the JSON form of the event.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib.h"

namespace nolt {
namespace {

using Strings = std::vector<std::string>;

// Stands in for the application. It keeps a copy of each event and counts the calls to
// bring_forward, so a test can tell one call from none or from two; the order between the two
// kinds of call is not recorded.
struct RecordingTarget : DeepLinkTarget {
    std::vector<DeepLinkEvent> events;
    int brought_forward = 0;
    void emit_open(const DeepLinkEvent& event) override { events.push_back(event); }
    void bring_forward() override { ++brought_forward; }
};

// `name` becomes part of the test's name, so it has to be unique within the table and hold only
// letters, digits and underscores.
struct AcceptCase {
    const char* name;
    Strings links;
    Strings accepted;
};

class AcceptedDeepLinks : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedDeepLinks, KeepsTrimmedVornLinksInOrder) {
    EXPECT_EQ(accepted_deep_links(GetParam().links), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedDeepLinks,
    ::testing::Values(
        AcceptCase{"plain", {"vorn://garage.vorn/"}, {"vorn://garage.vorn/"}},
        AcceptCase{"case_kept", {"VORN://shop.vorn/", "https://x.org/"}, {"VORN://shop.vorn/"}},
        AcceptCase{"trimmed", {" \t vorn://a.vorn/\n"}, {"vorn://a.vorn/"}},
        // U+3000 IDEOGRAPHIC SPACE and U+00A0 are Unicode white space too.
        AcceptCase{"unicode_space", {"\u3000vorn:x\u00a0"}, {"vorn:x"}},
        AcceptCase{"bare_scheme", {"vorn:", "vorn", "vorn/"}, {"vorn:"}},
        AcceptCase{"duplicates_kept", {"vorn://a.vorn/", "vorn://a.vorn/"}, {"vorn://a.vorn/", "vorn://a.vorn/"}},
        AcceptCase{"order_kept", {"vorn://b.vorn/", "x", "vorn://a.vorn/"}, {"vorn://b.vorn/", "vorn://a.vorn/"}},
        AcceptCase{"nothing", {"--help", "", "   ", "vornx:"}, {}},
        AcceptCase{"prefix_inside_text", {"x vorn://a.vorn/"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// `argv` is a full argument list, with the program path as its first element.
struct SecondLaunchCase {
    const char* name;
    Strings argv;
    Strings kept;
};

class SecondLaunchLinks : public ::testing::TestWithParam<SecondLaunchCase> {};

TEST_P(SecondLaunchLinks, PreFiltersArgumentsAfterTheProgramPath) {
    EXPECT_EQ(second_launch_links(GetParam().argv), GetParam().kept);
}

// In "program_path_ignored" the path itself would pass as a link, so the empty result shows that
// the first element is skipped by position. "empty" covers a list without even a program path,
// where there is nothing to skip.
INSTANTIATE_TEST_SUITE_P(
    Table, SecondLaunchLinks,
    ::testing::Values(SecondLaunchCase{"option_only", {"/usr/bin/nolt", "--verbose"}, {}},
                      SecondLaunchCase{
                          "mixed", {"/usr/bin/nolt", "VORN://shop.vorn/", "https://x.org/"}, {"VORN://shop.vorn/"}},
                      // Not trimmed at this stage, so a leading space drops the argument.
                      SecondLaunchCase{"leading_space", {"nolt", " vorn://a.vorn/"}, {}},
                      SecondLaunchCase{"trailing_space_kept", {"nolt", "vorn://a.vorn/ "}, {"vorn://a.vorn/ "}},
                      SecondLaunchCase{"program_path_ignored", {"vorn:/odd/path/nolt"}, {}},
                      SecondLaunchCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NotationCase {
    const char* name;
    Strings items;
    const char* text;
};

class ListNotation : public ::testing::TestWithParam<NotationCase> {};

TEST_P(ListNotation, QuotesAndEscapes) { EXPECT_EQ(list_notation(GetParam().items), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, ListNotation,
                         ::testing::Values(NotationCase{"empty", {}, "[]"},
                                           NotationCase{"one", {"vorn://a.vorn/"}, R"(["vorn://a.vorn/"])"},
                                           NotationCase{"two", {"vorn:a", "vorn:b"}, R"(["vorn:a", "vorn:b"])"},
                                           NotationCase{"escapes", {R"(vorn:"q"\p)"}, R"(["vorn:\"q\"\\p"])"},
                                           // Nothing in the line may drive the terminal that shows it.
                                           NotationCase{"controls",
                                                        {"vorn:\x1b[2J\x07\x7f\n\r\t\x01"},
                                                        R"(["vorn:\u{1b}[2J\u{7}\u{7f}\n\r\t\u{1}"])"},
                                           NotationCase{"c1_controls",
                                                        {"vorn:\xc2\x9b"
                                                         "6n\xc2\x85"},
                                                        R"(["vorn:\u{9b}6n\u{85}"])"},
                                           NotationCase{"printable_kept",
                                                        {"vorn://caf\xc3\xa9.vorn/\xc2\xa0\xe3\x80\x80"},
                                                        "[\"vorn://caf\xc3\xa9.vorn/\xc2\xa0\xe3\x80\x80\"]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmitDeepLinks, EmitsBringsForwardAndLogsTheAcceptedList) {
    RecordingTarget app;
    std::ostringstream log;
    const Strings links{"VORN://shop.vorn/", "https://example.org/", " vorn:x "};
    emit_deep_links(app, links, log);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].urls, (Strings{"VORN://shop.vorn/", "vorn:x"}));
    EXPECT_EQ(app.brought_forward, 1);
    EXPECT_EQ(log.str(), "[NOLT] deep link: [\"VORN://shop.vorn/\", \"vorn:x\"]\n");
}

// The escapes are for display only. The event must carry the link byte for byte, here with a
// terminal title sequence inside it.
TEST(EmitDeepLinks, EscapesControlsInTheLogLineButNotInTheEvent) {
    RecordingTarget app;
    std::ostringstream log;
    const Strings links{"vorn://a.vorn/\x1b]0;owned\x07"};
    emit_deep_links(app, links, log);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].urls, links);
    EXPECT_EQ(log.str(), "[NOLT] deep link: [\"vorn://a.vorn/\\u{1b}]0;owned\\u{7}\"]\n");
}

// With no accepted link there is no event, no window call and not even a log line with an empty
// list.
TEST(EmitDeepLinks, DoesNothingWhenEveryLinkIsRejected) {
    RecordingTarget app;
    std::ostringstream log;
    const Strings links{"vorn", "https://example.org/", ""};
    emit_deep_links(app, links, log);
    EXPECT_TRUE(app.events.empty());
    EXPECT_EQ(app.brought_forward, 0);
    EXPECT_EQ(log.str(), "");
}

TEST(DeepLinkEvent, EncodesUrlsAsTheOnlyKey) {
    // The repeated link must survive encoding, and comparing the dumped text makes any additional
    // key fail the test.
    const Json json = to_json(DeepLinkEvent{{"vorn://a.vorn/", "vorn://a.vorn/"}});
    EXPECT_EQ(json.dump(), R"({"urls":["vorn://a.vorn/","vorn://a.vorn/"]})");
}

}  // namespace
}  // namespace nolt
