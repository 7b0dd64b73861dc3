#pragma once

// When a window move the page asks for really begins. The page asks with the
// press that is under way ("move the window with this press"); the move then
// begins the way a title bar begins one: only while the button that pressed
// is still held, and only once the pointer has travelled past the drag
// threshold from where it pressed. A click, however the page answers it,
// never moves the window, and a request that arrives after the release finds
// no press to move with. Each press moves the window at most once.
//
// Pure: it is fed the pointer's presses, motions and releases as the window
// sees them, and the page's requests, and answers what to do; the caller
// begins the move with the window system.
#include <expected>
#include <string>

namespace nolt::shell {

enum class MoveStep {
    Wait,   // nothing to do yet
    Begin,  // begin the move now, with the press recorded here
};

class WindowMoveTracker {
public:
    // `threshold` in the same units as the positions: the pointer must travel
    // more than this along either axis (GTK's gtk-dnd-drag-threshold rule).
    explicit WindowMoveTracker(double threshold) : threshold_(threshold) {}

    // A button went down at (x, y); it becomes the press a request moves with.
    void press(int button, double x, double y);
    // The pointer is at (x, y): Begin when a requested move is now past the threshold.
    MoveStep motion(double x, double y);
    // A button went up; the press of that button ends, and with it any
    // request that has not begun.
    void release(int button);
    // The page asks to move the window with the press under way. Begin when
    // the pointer is already past the threshold, Wait otherwise; an error
    // when no press is held (it was released, or already moved the window).
    std::expected<MoveStep, std::string> request();

    // The button and the position of the press a Begin moves with.
    int button() const { return button_; }
    double press_x() const { return press_x_; }
    double press_y() const { return press_y_; }

private:
    enum class Phase { Idle, Held, Requested };
    bool past_threshold() const;
    MoveStep begin();

    double threshold_;
    Phase phase_ = Phase::Idle;
    int button_ = 0;
    double press_x_ = 0;
    double press_y_ = 0;
    double x_ = 0;
    double y_ = 0;
};

}  // namespace nolt::shell
