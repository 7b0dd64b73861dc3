/*
 * Checks when a window's buttons may appear, in two ways. A table sends fixed sequences of reports
 * to a fresh FirstPaintWatch and compares the steps it answers to each one. The rest puts a watch
 * inside FakeWindow, which turns those steps into pending frames and a pending fallback, and
 * explore() walks through the orders in which the pending events can happen. Carrying out a step
 * can lead to another report, so the watch and the fake window drive each other until nothing is
 * pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "first_paint.h"

namespace nolt::shell {
namespace {

// What the window reports to the watch.
enum class Report { LoadFinished, InterfaceShown, LoadFrame, InterfaceFrame, FallbackElapsed, NoFrameClock };

// Turns a Report value into the matching call on the watch, so that a sequence of calls can be
// written as data. The switch has no default, which lets a compiler that warns about unhandled
// enumerators point out a new Report without a case. The return after it only serves values
// outside the enum.
PaintSteps send(FirstPaintWatch& watch, Report report) {
    switch (report) {
        case Report::LoadFinished: return watch.load_finished();
        case Report::InterfaceShown: return watch.interface_shown();
        case Report::LoadFrame: return watch.load_frame_drawn();
        case Report::InterfaceFrame: return watch.interface_frame_drawn();
        case Report::FallbackElapsed: return watch.buttons_fallback_elapsed();
        case Report::NoFrameClock: return watch.no_frame_clock();
    }
    return {};
}

struct Exchange {
    Report report;
    PaintSteps steps;  // the watch's answer
};

struct PaintCase {
    const char* name;
    // Order matters: one watch lives through the whole list, so each expected answer depends on
    // the reports before it.
    std::vector<Exchange> exchanges;
};

using enum PaintStep;

class FirstPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(FirstPaint, AnswersEachReportWithItsSteps) {
    FirstPaintWatch watch;
    const auto& exchanges = GetParam().exchanges;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        // The index tells which exchange failed, since the same report can occur several times in
        // a case. EXPECT lets the later exchanges run as well, but after a first mismatch they may
        // fail only as a consequence of it.
        EXPECT_EQ(send(watch, exchanges[i].report), exchanges[i].steps) << "report " << i;
    }
}

// The first case is the plain course: the load asks for its frame, that frame starts the fallback,
// the interface's report asks for a second frame, and that one stops the fallback and shows the
// buttons. An empty list means the watch must ask for nothing. The lambda at the end makes each
// case's name part of the test name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, FirstPaint,
                         ::testing::Values(PaintCase{"report_after_load",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {StopButtonsFallback, ShowButtons}}}},
                                           // The report can come before the load does: the interface's frame is
                                           // awaited with the load's.
                                           PaintCase{"report_before_load",
                                                     {{Report::InterfaceShown, {}},
                                                      {Report::LoadFinished, {AwaitLoadFrame, AwaitInterfaceFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::InterfaceFrame, {StopButtonsFallback, ShowButtons}}}},
                                           PaintCase{"report_before_the_load_frame",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::InterfaceFrame, {StopButtonsFallback, ShowButtons}}}},
                                           // The buttons already shown: no fallback is started for them.
                                           PaintCase{"interface_frame_before_the_load_frame",
                                                     {{Report::InterfaceShown, {}},
                                                      {Report::LoadFinished, {AwaitLoadFrame, AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {ShowButtons}},
                                                      {Report::LoadFrame, {}}}},
                                           PaintCase{"page_never_reports",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::FallbackElapsed, {ShowButtons}}}},
                                           PaintCase{"report_after_the_fallback",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::FallbackElapsed, {ShowButtons}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {}}}},
                                           PaintCase{"no_frame_clock_at_load",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::NoFrameClock, {ShowButtons}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::NoFrameClock, {}}}},
                                           // A missing clock gives the buttons; the interface's frame is asked
                                           // for again on the next report.
                                           PaintCase{"no_frame_clock_for_the_interface",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::NoFrameClock, {StopButtonsFallback, ShowButtons}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {}}}},
                                           PaintCase{"second_load_and_repeated_reports_change_nothing",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFinished, {}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceShown, {}},
                                                      {Report::LoadFrame, {StartButtonsFallback}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {StopButtonsFallback, ShowButtons}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::InterfaceShown, {}}}},
                                           PaintCase{"frames_nobody_awaited_are_ignored",
                                                     {{Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::FallbackElapsed, {}},
                                                      {Report::InterfaceShown, {}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::LoadFinished, {AwaitLoadFrame, AwaitInterfaceFrame}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that carries out the watch's steps as GTK would let it: awaited
// frames arrive together on the next frame, the fallback when its time comes,
// and a view without a frame clock answers every await at once.
struct FakeWindow {
    // When false, awaited_frames stays empty, so Event::Frame never becomes possible. Set it
    // before the first event.
    bool has_clock = true;
    // Held by value, so that copying a FakeWindow copies the watch with it. explore() needs this
    // to try several events from the same state.
    FirstPaintWatch watch{};
    std::vector<Report> awaited_frames{};
    // True from StartButtonsFallback until a stop or until the fallback fires.
    bool fallback_running = false;
    bool load_finished = false;
    bool interface_shown = false;
    // A count and not a flag, so that a second ShowButtons is seen as 2 instead of going
    // unnoticed.
    int buttons_added = 0;
    // Counts stops that found no fallback running: one before any start, a second one in a row, or
    // one after the fallback has fired.
    int bad_stops = 0;

    // Carries the steps out in the given order. Without a clock an await calls back into the watch
    // from inside this loop: for {AwaitLoadFrame, AwaitInterfaceFrame} the first await reports the
    // missing clock, and the answer to that is carried out in full before the second await is
    // reached. The buttons must still be added only once.
    void run(const PaintSteps& steps) {
        for (const PaintStep step : steps) {
            switch (step) {
                case AwaitLoadFrame: await(Report::LoadFrame); break;
                case AwaitInterfaceFrame: await(Report::InterfaceFrame); break;
                case StartButtonsFallback: fallback_running = true; break;
                case StopButtonsFallback:
                    if (!fallback_running) ++bad_stops;
                    fallback_running = false;
                    break;
                case ShowButtons: ++buttons_added; break;
            }
        }
    }
    void await(Report frame) {
        if (has_clock) {
            awaited_frames.push_back(frame);
        } else {
            // This recursion through run() ends when the watch's answer holds no further await, so
            // a watch that kept asking for frames here would never return.
            run(watch.no_frame_clock());
        }
    }
    void draw_frame() {
        // The list is emptied before the first frame is sent. A frame awaited while these are
        // being answered therefore waits for the next draw_frame(), and the vector being looped
        // over does not change. Frames are sent in the order they were awaited.
        for (const Report frame : std::exchange(awaited_frames, {})) run(send(watch, frame));
    }
};

// What can happen next to the window, in any order the system may choose.
enum class Event { Load, Report, Frame, Fallback };

// Load and Report can each happen once, because happen() sets their flags. Frame needs an awaited
// frame and Fallback a running one. An empty result means that nothing more can happen to this
// window, which is how explore() knows that an order is complete.
std::vector<Event> possible(const FakeWindow& w) {
    std::vector<Event> events;
    if (!w.load_finished) events.push_back(Event::Load);
    if (!w.interface_shown) events.push_back(Event::Report);
    if (!w.awaited_frames.empty()) events.push_back(Event::Frame);
    if (w.fallback_running) events.push_back(Event::Fallback);
    return events;
}

// Does not check that the event is possible; callers pick one that possible() returns or set up
// the state themselves.
void happen(FakeWindow& w, Event event) {
    switch (event) {
        case Event::Load:
            w.load_finished = true;
            w.run(w.watch.load_finished());
            break;
        case Event::Report:
            w.interface_shown = true;
            w.run(w.watch.interface_shown());
            break;
        case Event::Frame: w.draw_frame(); break;
        case Event::Fallback:
            // Cleared before the watch hears of it, because a fallback that has fired is no longer
            // running. If the watch answered with StopButtonsFallback, that would count as a bad
            // stop.
            w.fallback_running = false;
            w.run(w.watch.buttons_fallback_elapsed());
            break;
    }
}

// Every order ends with the buttons added once, no fallback left running or
// stopped twice, and, with a frame clock, the interface's frame seen.
void explore(const FakeWindow& w, std::vector<Event>& path, int& orders) {
    // Depth-first search: each possible event is tried on a copy of the window, and the search
    // goes on from there.
    const auto events = possible(w);
    // The checks wait for the end of an order, since midway the buttons may rightly still be
    // missing.
    if (events.empty()) {
        ++orders;
        std::string trail;
        // Events are printed by their enum value: Load 0, Report 1, Frame 2, Fallback 3. A trail
        // of "0 2 1 2" reads load, frame, report, frame.
        for (const Event e : path) trail += std::to_string(static_cast<int>(e)) + " ";
        EXPECT_EQ(w.buttons_added, 1) << "order " << trail;
        EXPECT_EQ(w.bad_stops, 0) << "order " << trail;
        EXPECT_EQ(w.watch.buttons_shown(), true) << "order " << trail;
        // By the end of an order the interface has been reported and no awaited frame is left.
        // Without a clock no frame was ever drawn, so the watch must not claim that the interface
        // was painted.
        EXPECT_EQ(w.watch.interface_painted(), w.has_clock) << "order " << trail;
        return;
    }
    for (const Event e : events) {
        // The copy keeps w unchanged for the next event in the loop. path is shared by all levels
        // instead, so each push_back needs its pop_back.
        FakeWindow next = w;
        happen(next, e);
        path.push_back(e);
        explore(next, path, orders);
        path.pop_back();
    }
}

TEST(FirstPaintOrders, ButtonsComeOnceInEveryOrderOfEvents) {
    for (const bool has_clock : {true, false}) {
        FakeWindow window;
        window.has_clock = has_clock;
        std::vector<Event> path;
        int orders = 0;
        explore(window, path, orders);
        // Guards against a search that follows a single path and so proves little. Without a
        // clock, the table's answers leave two orders: load then report, and report then load.
        EXPECT_GT(orders, 1) << "has_clock " << has_clock;
    }
}

// Without the page's report, only the fallback brings the buttons.
TEST(FirstPaintOrders, WithoutAReportTheFallbackBringsTheButtons) {
    FakeWindow window;
    window.interface_shown = true;  // never sent
    happen(window, Event::Load);
    // The load's frame starts the fallback, but must not bring the buttons by itself.
    happen(window, Event::Frame);
    EXPECT_EQ(window.buttons_added, 0);
    // ASSERT, because firing a fallback that never started would make the checks below
    // meaningless.
    ASSERT_TRUE(window.fallback_running);
    happen(window, Event::Fallback);
    EXPECT_EQ(window.buttons_added, 1);
    // Buttons brought by the fallback do not count as the interface having been painted.
    EXPECT_FALSE(window.watch.interface_painted());
}

}  // namespace
}  // namespace nolt::shell
