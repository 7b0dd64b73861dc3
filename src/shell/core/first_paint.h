#pragma once

// The watch over the window's first frames, which decides when the window
// buttons come. They wait for the interface's first frame: until then the
// window draws nothing but the page, and the buttons (a style and layout
// pass, and a frame of their own) do not delay the frame that shows the
// interface. The page says when it draws that frame; the frame the window
// draws after both the load and that report is the interface's. A
// page that never says so (the fallback page, a script that failed) gets the
// buttons a moment after the first frame drawn once the load finished: every
// load is reported as finished, a failed one too, so the buttons always come,
// and they come once.
//
// Pure: the window reports what happened and carries out the steps each
// report answers, in order. A report that does not fit the watch's state (a
// second load, a frame nobody awaited) answers no step.
#include <vector>

namespace nolt::shell {

enum class PaintStep {
    AwaitLoadFrame,        // watch the view's next frame, then report load_frame_drawn
    AwaitInterfaceFrame,   // watch the view's next frame, then report interface_frame_drawn
    StartButtonsFallback,  // report buttons_fallback_elapsed after the fallback delay
    StopButtonsFallback,   // the fallback started earlier is no longer wanted
    ShowButtons,           // add the window buttons
};

using PaintSteps = std::vector<PaintStep>;

class FirstPaintWatch {
public:
    // The page's load finished (failed loads included).
    PaintSteps load_finished();
    // The page reports that it has drawn its interface.
    PaintSteps interface_shown();
    // The frame awaited for AwaitLoadFrame was drawn.
    PaintSteps load_frame_drawn();
    // The frame awaited for AwaitInterfaceFrame was drawn.
    PaintSteps interface_frame_drawn();
    // The delay of StartButtonsFallback ran out.
    PaintSteps buttons_fallback_elapsed();
    // An Await step found no frame to wait for (the view has no frame clock):
    // the buttons come now. An interface frame may be awaited again on the
    // next report.
    PaintSteps no_frame_clock();

    bool buttons_shown() const { return buttons_ == Buttons::Shown; }
    bool interface_painted() const { return interface_ == Interface::Painted; }

private:
    enum class Load { Loading, FrameAwaited, FrameDrawn };
    enum class Interface { NotShown, Shown, FrameAwaited, Painted };
    enum class Buttons { Hidden, FallbackRunning, Shown };

    // AwaitInterfaceFrame once the load has finished and the page has reported.
    PaintSteps await_interface_frame();
    PaintSteps show_buttons();

    Load load_ = Load::Loading;
    Interface interface_ = Interface::NotShown;
    Buttons buttons_ = Buttons::Hidden;
};

}  // namespace nolt::shell
