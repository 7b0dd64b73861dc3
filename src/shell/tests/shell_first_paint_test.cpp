/*
 * Checks FirstPaintWatch, which is told of loads, interface reports and drawn frames and answers
 * with the frames to wait for next. A table first replays fixed sequences of reports and compares
 * every answer. A small model of a window then carries out the answers itself, and a recursive
 * search runs it through each order in which its events can happen, with and without a frame
 * clock. Both parts pass frame reports through the same helper, so the watch sees them in the same
 * way.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "first_paint.h"

namespace nolt::shell {
namespace {

// What the window reports to the watch.
enum class Report { LoadFinished, InterfaceShown, LoadFrame, InterfaceFrame, NoFrameClock };

// Gives all five reports one return type so a table can list them. The frame and clock calls have
// no answer to pass on, so they yield empty steps, and a row can expect only {} for them.
PaintSteps send(FirstPaintWatch& watch, Report report) {
    switch (report) {
        case Report::LoadFinished: return watch.load_finished();
        case Report::InterfaceShown: return watch.interface_shown();
        case Report::LoadFrame: watch.load_frame_drawn(); return {};
        case Report::InterfaceFrame: watch.interface_frame_drawn(); return {};
        case Report::NoFrameClock: watch.no_frame_clock(); return {};
    }
    // Reached only for a value outside the enumerators, since each case above returns.
    return {};
}

struct Exchange {
    Report report;
    PaintSteps steps;  // the watch's answer
};

struct PaintCase {
    const char* name;
    std::vector<Exchange> exchanges;
    // A drawn frame alone does not make this true. In the last row two interface frames are
    // reported before the load finishes, when none was awaited, so the result stays false.
    bool interface_painted;  // at the end
};

using enum PaintStep;

class FirstPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(FirstPaint, AnswersEachReportWithItsSteps) {
    FirstPaintWatch watch;
    const auto& exchanges = GetParam().exchanges;
    // One watch receives the whole sequence, so each answer depends on the reports before it. The
    // index in the failure message tells which exchange of the row went wrong.
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        EXPECT_EQ(send(watch, exchanges[i].report), exchanges[i].steps) << "report " << i;
    }
    EXPECT_EQ(watch.interface_painted(), GetParam().interface_painted);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstPaint,
                         ::testing::Values(PaintCase{"report_after_load",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {}}},
                                                     true},
                                           // The report can come before the load does: the interface's frame is
                                           // awaited with the load's.
                                           PaintCase{"report_before_load",
                                                     {{Report::InterfaceShown, {}},
                                                      {Report::LoadFinished, {AwaitLoadFrame, AwaitInterfaceFrame}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {}}},
                                                     true},
                                           PaintCase{"report_before_the_load_frame",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {}}},
                                                     true},
                                           PaintCase{
                                               "page_never_reports",
                                               {{Report::LoadFinished, {AwaitLoadFrame}}, {Report::LoadFrame, {}}},
                                               false},
                                           // A missing clock: the interface's frame is asked for again on the
                                           // next report.
                                           PaintCase{"no_frame_clock_for_the_interface",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::NoFrameClock, {}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceFrame, {}}},
                                                     true},
                                           PaintCase{"second_load_and_repeated_reports_change_nothing",
                                                     {{Report::LoadFinished, {AwaitLoadFrame}},
                                                      {Report::LoadFinished, {}},
                                                      {Report::InterfaceShown, {AwaitInterfaceFrame}},
                                                      {Report::InterfaceShown, {}},
                                                      {Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::InterfaceShown, {}}},
                                                     true},
                                           PaintCase{"frames_nobody_awaited_are_ignored",
                                                     {{Report::LoadFrame, {}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::InterfaceShown, {}},
                                                      {Report::InterfaceFrame, {}},
                                                      {Report::LoadFinished, {AwaitLoadFrame, AwaitInterfaceFrame}}},
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that carries out the watch's steps as GTK would let it: awaited
// frames arrive together on the next frame, and a view without a frame
// clock answers every await at once.
struct FakeWindow {
    bool has_clock = true;
    FirstPaintWatch watch{};
    // Frames asked for but not yet drawn. It stays empty without a clock, so no Frame event is
    // ever offered then.
    std::vector<Report> awaited_frames{};
    bool load_finished = false;
    bool interface_shown = false;

    void run(const PaintSteps& steps) {
        for (const PaintStep step : steps) {
            const Report frame = step == AwaitLoadFrame ? Report::LoadFrame : Report::InterfaceFrame;
            if (has_clock) {
                awaited_frames.push_back(frame);
            } else {
                // Called once for each step, so an answer with two steps is refused twice: a load
                // that finishes after the interface report asks for both frames and gets two such
                // calls.
                watch.no_frame_clock();
            }
        }
    }
    void draw_frame() {
        // The list is emptied before the loop, so a step run from inside it would add to the next
        // frame's list instead of changing the one being walked.
        for (const Report frame : std::exchange(awaited_frames, {})) run(send(watch, frame));
    }
};

// What can happen next to the window, in any order the system may choose.
enum class Event { Load, Report, Frame };

// Load and Report are each offered until they have happened once, and Frame only while something
// is awaited. That bounds the search: once both flags are set and the last frame is drawn, nothing
// is left to offer.
std::vector<Event> possible(const FakeWindow& w) {
    std::vector<Event> events;
    if (!w.load_finished) events.push_back(Event::Load);
    if (!w.interface_shown) events.push_back(Event::Report);
    if (!w.awaited_frames.empty()) events.push_back(Event::Frame);
    return events;
}

void happen(FakeWindow& w, Event event) {
    switch (event) {
        case Event::Load:
            // Set here because possible reads this flag, not the watch; without it Load would be
            // offered again and the search would not end.
            w.load_finished = true;
            w.run(w.watch.load_finished());
            break;
        case Event::Report:
            w.interface_shown = true;
            w.run(w.watch.interface_shown());
            break;
        case Event::Frame: w.draw_frame(); break;
    }
}

// Every order ends with, given a frame clock, both frames seen.
void explore(const FakeWindow& w, std::vector<Event>& path, int& orders) {
    // Depth-first search over the events. With a clock, the answers in the table above lead to
    // three orders: load, report, frame; load, frame, report, frame; and report, load, frame.
    // Without one there are two, load and report either way round.
    const auto events = possible(w);
    if (events.empty()) {
        ++orders;
        // The events as their enumerator numbers, for the failure message: "0 1 2 " means load,
        // report, frame.
        std::string trail;
        for (const Event e : path) trail += std::to_string(static_cast<int>(e)) + " ";
        // Without a clock no frame is ever drawn, so neither paint may be claimed; the same
        // comparison covers both settings.
        EXPECT_EQ(w.watch.load_painted(), w.has_clock) << "order " << trail;
        EXPECT_EQ(w.watch.interface_painted(), w.has_clock) << "order " << trail;
        return;
    }
    for (const Event e : events) {
        // Each branch works on its own copy of the window, watch included, so one order leaves no
        // state behind for the next. The path is shared instead, which is why it is popped after
        // the recursion.
        FakeWindow next = w;
        happen(next, e);
        path.push_back(e);
        explore(next, path, orders);
        path.pop_back();
    }
}

TEST(FirstPaintOrders, BothFramesAreSeenInEveryOrderOfEvents) {
    for (const bool has_clock : {true, false}) {
        FakeWindow window;
        window.has_clock = has_clock;
        std::vector<Event> path;
        int orders = 0;
        explore(window, path, orders);
        // Guards against a search that ends too early, which would leave the checks inside explore
        // with little or nothing to test.
        EXPECT_GT(orders, 1) << "has_clock " << has_clock;
    }
}

}  // namespace
}  // namespace nolt::shell
