#include "window_move.h"

#include <cmath>

namespace nolt::shell {

void WindowMoveTracker::press(int button, double x, double y) {
    phase_ = Phase::Held;
    button_ = button;
    press_x_ = x_ = x;
    press_y_ = y_ = y;
}

MoveStep WindowMoveTracker::motion(double x, double y) {
    x_ = x;
    y_ = y;
    return phase_ == Phase::Requested && past_threshold() ? begin() : MoveStep::Wait;
}

void WindowMoveTracker::release(int button) {
    if (phase_ != Phase::Idle && button == button_) phase_ = Phase::Idle;
}

std::expected<MoveStep, std::string> WindowMoveTracker::request() {
    if (phase_ == Phase::Idle) return std::unexpected(std::string("no pointer press to move the window with"));
    phase_ = Phase::Requested;
    return past_threshold() ? begin() : MoveStep::Wait;
}

bool WindowMoveTracker::past_threshold() const {
    return std::abs(x_ - press_x_) > threshold_ || std::abs(y_ - press_y_) > threshold_;
}

// The press is spent: the window system takes the pointer over and this
// window may never see the release.
MoveStep WindowMoveTracker::begin() {
    phase_ = Phase::Idle;
    return MoveStep::Begin;
}

}  // namespace nolt::shell
