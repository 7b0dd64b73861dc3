/*
 * Checks the parts of the startup trace: reading a process's start time from a stat line,
 * accepting phase names from the page, and writing each phase's time once. The stat lines are
 * plain strings, and Timeline receives its clock and its output as functions, so the results can
 * be compared exactly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "trace.h"

namespace nolt::trace {
namespace {

struct StatCase {
    const char* name;
    std::string stat;
    // Empty when no start time can be read from the line.
    std::optional<std::uint64_t> ticks;
};

class StartTicks : public ::testing::TestWithParam<StatCase> {};

TEST_P(StartTicks, ReadsFieldTwentyTwo) { EXPECT_EQ(start_ticks_from_stat(GetParam().stat), GetParam().ticks); }

// Fields 3 to 21 of a real line, then the start time and what follows it.
const std::string kMiddle = "S 1 2 3 0 -1 4194560 100 0 0 0 5 6 0 0 20 0 9 0 ";

// The process name may itself hold spaces and parentheses, so fields are counted from the last
// closing one. In "7 (a) (b c) S 1 2 ..." the S is field 3, and 99 is field 22.
INSTANTIATE_TEST_SUITE_P(Table, StartTicks,
                         ::testing::Values(StatCase{"plain", "4242 (nolt) " + kMiddle + "123456 5000 300", 123456u},
                                           StatCase{"name_with_spaces_and_parens", "7 (a) (b c) " + kMiddle + "99 1 2",
                                                    99u},
                                           StatCase{"start_time_is_last", "7 (x) " + kMiddle + "8", 8u},
                                           StatCase{"cut_before_start_time", "7 (x) S 1 2 3", std::nullopt},
                                           StatCase{"not_a_number", "7 (x) " + kMiddle + "12a 1", std::nullopt},
                                           StatCase{"no_name", "garbage", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PagePhase, OnlyThePagesOwnPhasesByExactName) {
    EXPECT_EQ(page_phase("page script started"), Phase::PageScriptStarted);
    EXPECT_EQ(page_phase("chrome rendered"), Phase::ChromeRendered);
    EXPECT_EQ(page_phase("chrome frame"), Phase::ChromeFramed);
    EXPECT_EQ(page_phase("page load event"), Phase::PageLoadEvent);
    // "first paint" is the text of a phase too, but not one the page may report. The others show
    // that case and a trailing newline matter.
    for (const char* refused :
         {"first paint", "load finished", "main entered", "Chrome rendered", "chrome rendered\n", ""}) {
        EXPECT_EQ(page_phase(refused), std::nullopt) << refused;
    }
}

TEST(Timeline, EachPhaseOnceAtItsFirstMark) {
    double now = 0;
    std::vector<std::string> lines;
    // Both lambdas capture by reference: assigning to now moves the timeline's clock.
    Timeline timeline([&] { return now; }, [&](const std::string& line) { lines.push_back(line); });
    now = 12.34;
    timeline.mark(Phase::MainEntered);
    now = 30;
    timeline.mark(Phase::MainEntered);
    // mark_at() uses the time it is given, not the clock: now is 30, yet the line says 25.5.
    timeline.mark_at(Phase::ChromeRendered, 25.5);
    timeline.mark_at(Phase::ChromeRendered, 40);
    now = 1234.56;
    timeline.mark(Phase::FirstPaint);
    // The repeated marks at 30 and 40 add no line. Times are rounded to one decimal and
    // right-aligned: 12.34 gives 12.3, and 1234.56 gives 1234.6.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"[trace]      12.3 ms  main entered", "[trace]      25.5 ms  chrome rendered",
                                        "[trace]    1234.6 ms  first paint"}));
    EXPECT_TRUE(timeline.marked(Phase::MainEntered));
    EXPECT_FALSE(timeline.marked(Phase::LoadFinished));
}

}  // namespace
}  // namespace nolt::trace
