#pragma once

// The start-up timeline printed under NOLT_TRACE=1: one line per phase with
// the milliseconds since the process started, so that nolt and the minimal
// window can be laid side by side. Each phase is reported once, the first
// time it is marked; later marks of the same phase are ignored.
//
// The pure part (phase table, parsing, formatting, the Timeline) takes its
// clock and its output as arguments; `trace::mark` and friends below are the
// process-wide instance, and cost one branch when tracing is off.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nolt::trace {

// In the order they normally happen. The page reports its own two through
// the shell; everything else is marked natively.
enum class Phase {
    MainEntered,
    ToolkitReady,
    ApplicationRegistered,
    WindowCreated,
    ViewCreated,
    LoadCommitted,
    PageScriptStarted,
    ChromeRendered,
    ChromeFramed,
    PageLoadEvent,
    LoadFinished,
    FirstPaint,
    InterfacePainted,
};

// "main entered", "first paint", ...: the text printed for a phase.
std::string_view phase_name(Phase phase);

// The phase a page may report by name ("page script started", "chrome
// rendered"); nullopt for any other text, native phases included, so a page
// cannot forge the shell's own marks.
std::optional<Phase> page_phase(std::string_view name);

// The start time of the process from the text of /proc/<pid>/stat, in clock
// ticks after boot (field 22). The command name in field 2 may hold spaces
// and parentheses, so fields are counted from its last ')'. nullopt when the
// text is cut short or the field is not a number.
std::optional<std::uint64_t> start_ticks_from_stat(std::string_view stat);

// "[trace]   412.5 ms  first paint"
std::string format_line(Phase phase, double ms);

// Marks phases against a clock that reads milliseconds since the process
// started, and writes each first mark through `sink` as one line.
class Timeline {
public:
    using Clock = std::function<double()>;
    using Sink = std::function<void(const std::string& line)>;

    Timeline(Clock since_start, Sink sink);

    void mark(Phase phase);
    // For a time taken elsewhere (the page's clock, already converted).
    void mark_at(Phase phase, double ms_since_start);
    bool marked(Phase phase) const;

private:
    Clock since_start_;
    Sink sink_;
    std::uint32_t seen_ = 0;
};

// The process-wide timeline, on when NOLT_TRACE=1 (read once, by `start`).
// Lines go to standard error. Main-thread only.
void start();
bool enabled();
void mark(Phase phase);
// A page's mark: `epoch_ms` is its wall-clock time in milliseconds since
// 1970 (performance.timeOrigin + performance.now()). Unknown names are
// dropped. Returns whether the mark was taken.
bool mark_page(std::string_view name, double epoch_ms);

}  // namespace nolt::trace
