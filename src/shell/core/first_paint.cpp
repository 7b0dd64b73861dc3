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

PaintSteps FirstPaintWatch::load_frame_drawn() {
    if (load_ != Load::FrameAwaited) return {};
    load_ = Load::FrameDrawn;
    if (buttons_ != Buttons::Hidden) return {};
    buttons_ = Buttons::FallbackRunning;
    return {PaintStep::StartButtonsFallback};
}

PaintSteps FirstPaintWatch::interface_frame_drawn() {
    if (interface_ != Interface::FrameAwaited) return {};
    interface_ = Interface::Painted;
    return show_buttons();
}

PaintSteps FirstPaintWatch::buttons_fallback_elapsed() {
    if (buttons_ != Buttons::FallbackRunning) return {};
    buttons_ = Buttons::Hidden;  // its delay is over: nothing left to stop
    return show_buttons();
}

PaintSteps FirstPaintWatch::no_frame_clock() {
    if (interface_ == Interface::FrameAwaited) interface_ = Interface::Shown;
    return show_buttons();
}

PaintSteps FirstPaintWatch::show_buttons() {
    if (buttons_ == Buttons::Shown) return {};
    PaintSteps steps;
    if (buttons_ == Buttons::FallbackRunning) steps.push_back(PaintStep::StopButtonsFallback);
    steps.push_back(PaintStep::ShowButtons);
    buttons_ = Buttons::Shown;
    return steps;
}

}  // namespace nolt::shell
