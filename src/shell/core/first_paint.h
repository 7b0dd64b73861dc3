#pragma once

// The watch over the window's first frames, which tells the window when to
// watch the view for its next frame: the first one drawn once the load has
// finished, and the one that shows the interface. The page says when it
// draws its interface; the frame the window draws after both the load and
// that report is the interface's. Every load is reported as finished, a
// failed one too; a page that never reports (the fallback page, a script
// that failed) has no interface frame.
//
// Pure: the window reports what happened and carries out the steps each
// report answers, in order. A report that does not fit the watch's state (a
// second load, a frame nobody awaited) answers no step.
#include <vector>

namespace nolt::shell {

enum class PaintStep {
    AwaitLoadFrame,       // watch the view's next frame, then report load_frame_drawn
    AwaitInterfaceFrame,  // watch the view's next frame, then report interface_frame_drawn
};

using PaintSteps = std::vector<PaintStep>;

class FirstPaintWatch {
public:
    // The page's load finished (failed loads included).
    PaintSteps load_finished();
    // The page reports that it has drawn its interface.
    PaintSteps interface_shown();
    // The frame awaited for AwaitLoadFrame was drawn.
    void load_frame_drawn();
    // The frame awaited for AwaitInterfaceFrame was drawn.
    void interface_frame_drawn();
    // An Await step found no frame to wait for (the view has no frame clock).
    // An interface frame is awaited again on the next report.
    void no_frame_clock();

    bool load_painted() const { return load_ == Load::FrameDrawn; }
    bool interface_painted() const { return interface_ == Interface::Painted; }

private:
    enum class Load { Loading, FrameAwaited, FrameDrawn };
    enum class Interface { NotShown, Shown, FrameAwaited, Painted };

    // AwaitInterfaceFrame once the load has finished and the page has reported.
    PaintSteps await_interface_frame();

    Load load_ = Load::Loading;
    Interface interface_ = Interface::NotShown;
};

}  // namespace nolt::shell
