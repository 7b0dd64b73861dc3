// The window's side of the first-paint watch (core/first_paint.h): it feeds
// the watch the view's load, its frames and the page's report, and carries
// out the steps the watch answers. It also marks the start-up timeline: the
// first frame once the load finished, and the first frame that shows the
// interface, whose wall-clock time NOLT_BENCH=1 prints for bench/startup.sh.
#include <utility>

#include "core/first_paint.h"
#include "shell.h"
#include "trace.h"

namespace nolt::shell {

namespace {

// Long enough for the code the interface fetches after its first paint.
constexpr guint kStartupTrimDelayMs = 1500;

// How long an awaited frame may take to come of itself before it is asked for.
constexpr guint kFrameNudgeMs = 50;

// The view's watch, kept as its object data.
constexpr const char* kFirstPaintKey = "nolt-first-paint";

// A frame of the view's clock awaited: the clock (weak) while it is, and the
// timeout that asks the view once for a frame if none comes of itself (a
// hidden window draws none until it is shown, whatever is asked). The watch
// is the view's own data, so the view outlives the timeout.
struct AwaitedFrame {
    GdkFrameClock* clock = nullptr;
    GtkWidget* view = nullptr;
    guint nudge = 0;
};

struct FirstPaint {
    Shell* shell;
    FirstPaintWatch watch{};
    AwaitedFrame load_frame{};       // the first frame once the load finished
    AwaitedFrame interface_frame{};  // the first frame once the page said it draws its interface
};

void carry_out(FirstPaint& paint, const PaintSteps& steps);

// Watches `clock` for its next frame through `handler`. The frame is not
// asked for at once: a frame drawn now would show the page as it was, and
// hold the one that brings the page's new drawing for a whole frame
// interval. The view asks for that one itself when the drawing arrives;
// only when nothing is drawn for a while is a frame asked for.
void await_frame(GtkWidget* view, GdkFrameClock* clock, AwaitedFrame& awaited, GCallback handler, FirstPaint* paint) {
    awaited.clock = clock;
    awaited.view = view;
    g_object_add_weak_pointer(G_OBJECT(clock), reinterpret_cast<gpointer*>(&awaited.clock));
    g_signal_connect(clock, "after-paint", handler, paint);
    awaited.nudge = g_timeout_add_once(
        kFrameNudgeMs,
        +[](gpointer data) {
            auto& frame = *static_cast<AwaitedFrame*>(data);
            frame.nudge = 0;
            gtk_widget_queue_draw(frame.view);
        },
        &awaited);
}

void stop_awaiting(AwaitedFrame& awaited, gpointer handler, FirstPaint* paint) {
    if (awaited.nudge != 0) g_source_remove(std::exchange(awaited.nudge, 0));
    if (awaited.clock == nullptr) return;
    g_signal_handlers_disconnect_by_func(awaited.clock, handler, paint);
    g_object_remove_weak_pointer(G_OBJECT(awaited.clock), reinterpret_cast<gpointer*>(&awaited.clock));
    awaited.clock = nullptr;
}

// The first frame drawn after the page has loaded.
void on_load_frame(GdkFrameClock*, gpointer data) {
    auto& paint = *static_cast<FirstPaint*>(data);
    stop_awaiting(paint.load_frame, reinterpret_cast<gpointer>(on_load_frame), &paint);
    trace::mark(trace::Phase::FirstPaint);
    paint.watch.load_frame_drawn();
    // Loading and drawing the interface leaves megabytes of freed buffers in
    // the heap, which glibc keeps unless asked to give them back.
    release_memory_after(kStartupTrimDelayMs);
}

// The first frame that shows the interface.
void on_interface_frame(GdkFrameClock*, gpointer data) {
    auto& paint = *static_cast<FirstPaint*>(data);
    stop_awaiting(paint.interface_frame, reinterpret_cast<gpointer>(on_interface_frame), &paint);
    trace::mark(trace::Phase::InterfacePainted);
    if (paint.shell->bench) g_print("first-paint %lld\n", static_cast<long long>(g_get_real_time() / 1000));
    paint.watch.interface_frame_drawn();
}

void await_view_frame(FirstPaint& paint, AwaitedFrame& awaited, GCallback handler) {
    GtkWidget* view = GTK_WIDGET(paint.shell->view);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(view);
    if (clock == nullptr) {
        paint.watch.no_frame_clock();
        return;
    }
    await_frame(view, clock, awaited, handler, &paint);
}

struct StepEffect {
    PaintStep step;
    void (*run)(FirstPaint&);
};

const StepEffect kStepEffects[] = {
    {PaintStep::AwaitLoadFrame, [](FirstPaint& p) { await_view_frame(p, p.load_frame, G_CALLBACK(on_load_frame)); }},
    {PaintStep::AwaitInterfaceFrame,
     [](FirstPaint& p) { await_view_frame(p, p.interface_frame, G_CALLBACK(on_interface_frame)); }},
};

void carry_out(FirstPaint& paint, const PaintSteps& steps) {
    for (const PaintStep step : steps) {
        for (const StepEffect& effect : kStepEffects) {
            if (effect.step == step) effect.run(paint);
        }
    }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) trace::mark(trace::Phase::LoadCommitted);
    if (event != WEBKIT_LOAD_FINISHED) return;
    trace::mark(trace::Phase::LoadFinished);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), data);
    auto& paint = *static_cast<FirstPaint*>(data);
    carry_out(paint, paint.watch.load_finished());
}

}  // namespace

void watch_first_paint(Shell& shell) {
    auto* paint = new FirstPaint{&shell};
    g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), paint);
    // The watch lives as long as the view, whose handlers go with it.
    g_object_set_data_full(
        G_OBJECT(shell.view), kFirstPaintKey, paint, +[](gpointer data) {
            auto* p = static_cast<FirstPaint*>(data);
            stop_awaiting(p->load_frame, reinterpret_cast<gpointer>(on_load_frame), p);
            stop_awaiting(p->interface_frame, reinterpret_cast<gpointer>(on_interface_frame), p);
            delete p;
        });
}

void report_interface_shown(Shell& shell) {
    if (shell.view == nullptr) return;
    if (auto* paint = static_cast<FirstPaint*>(g_object_get_data(G_OBJECT(shell.view), kFirstPaintKey))) {
        carry_out(*paint, paint->watch.interface_shown());
    }
}

}  // namespace nolt::shell
