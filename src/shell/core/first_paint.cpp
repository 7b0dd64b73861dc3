#include "first_paint.h"

namespace nolt::shell {

PaintSteps FirstPaintWatch::load_finished() {
    if (load_ != Load::Loading) return {};
    load_ = Load::FrameAwaited;
    PaintSteps steps{PaintStep::AwaitLoadFrame};
    for (const PaintStep step : await_interface_frame()) steps.push_back(step);
    return steps;
}

PaintSteps FirstPaintWatch::interface_shown() {
    if (interface_ == Interface::NotShown) interface_ = Interface::Shown;
    return await_interface_frame();
}

// The load alone is not enough: it may be reported before the page has drawn
// anything. Nor is the report alone, which may come before the load is.
PaintSteps FirstPaintWatch::await_interface_frame() {
    if (load_ == Load::Loading || interface_ != Interface::Shown) return {};
    interface_ = Interface::FrameAwaited;
    return {PaintStep::AwaitInterfaceFrame};
}

void FirstPaintWatch::load_frame_drawn() {
    if (load_ == Load::FrameAwaited) load_ = Load::FrameDrawn;
}

void FirstPaintWatch::interface_frame_drawn() {
    if (interface_ == Interface::FrameAwaited) interface_ = Interface::Painted;
}

void FirstPaintWatch::no_frame_clock() {
    if (interface_ == Interface::FrameAwaited) interface_ = Interface::Shown;
}

}  // namespace nolt::shell
