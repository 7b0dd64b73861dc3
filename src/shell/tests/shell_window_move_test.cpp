/*
 * Checks when a press on the window turns into a window move. The tracker must have both a request
 * made during a held press and a pointer more than the threshold away from where that press began;
 * whichever comes last gives the answer Begin. Each table case plays its steps on a new tracker
 * and compares the answer to every step, so state carried from one step to the next is tested as
 * well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_move.h"

namespace nolt::shell {
namespace {

// The distance must exceed this: after a press at x = 100, motion to 108 still waits and motion to
// 109 begins.
constexpr double kThreshold = 8;

// One thing the window sees, and what the tracker must answer to it.
enum class Kind { Press, Motion, Release, Request };
// Adds Refused to the tracker's own two steps, since request() signals a refusal with an empty
// optional.
enum class Answer { Wait, Begin, Refused };

struct Step {
    Kind kind;
    double x = 0;  // for Press and Motion
    double y = 0;
    int button = 1;  // for Press and Release
    // Left at Wait for presses and releases, which return nothing to compare.
    Answer answer = Answer::Wait;
};

// These helpers fill Step by position, so they depend on the order of its fields.
Step press(double x, double y, int button = 1) { return {Kind::Press, x, y, button}; }
Step motion(double x, double y, Answer answer = Answer::Wait) { return {Kind::Motion, x, y, 1, answer}; }
Step release(int button = 1) { return {Kind::Release, 0, 0, button}; }
Step request(Answer answer) { return {Kind::Request, 0, 0, 1, answer}; }

struct MoveCase {
    const char* name;
    std::vector<Step> steps;
};

// Plays one step and brings the different results of the tracker's methods to a single Answer, so
// that the table can compare them all alike.
Answer run(WindowMoveTracker& tracker, const Step& step) {
    switch (step.kind) {
        case Kind::Press: tracker.press(step.button, step.x, step.y); return Answer::Wait;
        case Kind::Motion: return tracker.motion(step.x, step.y) == MoveStep::Begin ? Answer::Begin : Answer::Wait;
        case Kind::Release: tracker.release(step.button); return Answer::Wait;
        case Kind::Request: {
            const auto result = tracker.request();
            if (!result) return Answer::Refused;
            return *result == MoveStep::Begin ? Answer::Begin : Answer::Wait;
        }
    }
    return Answer::Wait;
}

class WindowMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(WindowMove, BeginsOnlyPastTheThresholdWithTheButtonHeld) {
    WindowMoveTracker tracker(kThreshold);
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(run(tracker, steps[i]), steps[i].answer) << "step " << i;
    }
}

// Distance is measured from the press, not from the last motion. In the last case the pointer goes
// from 106 to 94, a jump of 12, but is only 6 away from 100 and waits; 91 is 9 away and begins. A
// new press moves that point: after a press at 300, motion to 305 waits although it is far from
// the first press at 100. Once a move has begun, further motion waits and another request is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowMove,
    ::testing::Values(
        // A click: the request comes while the button is held, the pointer
        // never leaves the dead zone, and the release ends it.
        MoveCase{"click_never_moves",
                 {press(100, 20), request(Answer::Wait), motion(103, 22), release(), motion(300, 200)}},
        // The page's answer to a click can come after the release (the
        // report that started the window following a free pointer).
        MoveCase{"request_after_release_is_refused", {press(100, 20), release(), request(Answer::Refused)}},
        MoveCase{"request_without_any_press_is_refused", {request(Answer::Refused)}},
        MoveCase{
            "drag_begins_past_threshold",
            {press(100, 20), request(Answer::Wait), motion(104, 20), motion(108, 20), motion(109, 20, Answer::Begin)}},
        MoveCase{"vertical_drag_begins", {press(100, 20), request(Answer::Wait), motion(100, 11, Answer::Begin)}},
        MoveCase{"already_past_when_asked", {press(100, 20), motion(100, 40), request(Answer::Begin), motion(100, 60)}},
        MoveCase{"motion_without_request_never_begins", {press(100, 20), motion(200, 200), motion(300, 300)}},
        MoveCase{"one_move_per_press",
                 {press(100, 20), request(Answer::Wait), motion(120, 20, Answer::Begin), motion(140, 20),
                  request(Answer::Refused)}},
        MoveCase{"release_of_another_button_keeps_the_press",
                 {press(100, 20), request(Answer::Wait), release(3), motion(120, 20, Answer::Begin)}},
        MoveCase{"a_new_press_starts_over",
                 {press(100, 20), request(Answer::Wait), release(), press(300, 20), request(Answer::Wait),
                  motion(305, 20), motion(310, 20, Answer::Begin)}},
        MoveCase{
            "distance_counts_from_the_press",
            {press(100, 20), motion(106, 20), request(Answer::Wait), motion(94, 20), motion(91, 20, Answer::Begin)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowMove, BeginsWithThePressButtonAndPosition) {
    WindowMoveTracker tracker(kThreshold);
    tracker.press(1, 140.5, 30.25);
    ASSERT_EQ(tracker.request(), MoveStep::Wait);
    // The pointer is well past the threshold here, and the checks below expect the place of the
    // press, not 160, 80.
    ASSERT_EQ(tracker.motion(160, 80), MoveStep::Begin);
    EXPECT_EQ(tracker.button(), 1);
    // Comparing doubles exactly works because 140.5 and 30.25 have exact binary forms and must
    // come back unchanged.
    EXPECT_EQ(tracker.press_x(), 140.5);
    EXPECT_EQ(tracker.press_y(), 30.25);
}

}  // namespace
}  // namespace nolt::shell
