/*
 * Times the start-up phases and prints a line to standard error for the first mark of each.
 * start() builds the one Process object, which holds the start time and the Timeline; until then
 * mark() and mark_page() do nothing. A native mark reads the boot clock inside the Timeline, while
 * a page's mark is looked up by name and converted from wall-clock time first. Both end in
 * mark_at(), so they share one record of the phases already seen.
 */
#include "trace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>

#include "text.h"

namespace nolt::trace {

namespace {

struct PhaseRow {
    Phase phase;
    std::string_view name;
    bool from_page;
};

// Both lookups, phase to text and page text to phase, scan this table. A phase without a row here
// prints as "unknown" and cannot be reported by a page.
constexpr std::array kPhases{
    PhaseRow{Phase::MainEntered, "main entered", false},
    PhaseRow{Phase::ToolkitReady, "toolkit ready", false},
    PhaseRow{Phase::ApplicationRegistered, "application registered", false},
    PhaseRow{Phase::WindowCreated, "window created", false},
    PhaseRow{Phase::ViewCreated, "view created", false},
    PhaseRow{Phase::LoadCommitted, "load committed", false},
    PhaseRow{Phase::PageScriptStarted, "page script started", true},
    PhaseRow{Phase::ChromeRendered, "chrome rendered", true},
    PhaseRow{Phase::ChromeFramed, "chrome frame", true},
    PhaseRow{Phase::PageLoadEvent, "page load event", true},
    PhaseRow{Phase::LoadFinished, "load finished", false},
    PhaseRow{Phase::FirstPaint, "first paint", false},
    PhaseRow{Phase::InterfacePainted, "interface painted", false},
};

// The enumerator's value is the bit's position: MainEntered (0) gives 1, InterfacePainted (12)
// gives 4096. Values must stay below 32, the width of the mask.
std::uint32_t bit(Phase phase) { return 1u << static_cast<unsigned>(phase); }

double clock_ms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process's start on CLOCK_BOOTTIME, in ms; nullopt when /proc is not
// there to say.
std::optional<double> process_start_boot_ms() {
    // A file that cannot be opened reads as empty text, which the parser answers with nullopt, so
    // the open needs no check of its own.
    std::ifstream in("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto ticks = start_ticks_from_stat(stat);
    const long per_second = sysconf(_SC_CLK_TCK);
    if (!ticks || per_second <= 0) return std::nullopt;
    // With 100 ticks a second, 4210 ticks become 42100 ms; the start is then known only to the
    // nearest 10 ms.
    return static_cast<double>(*ticks) * 1000.0 / static_cast<double>(per_second);
}

struct Process {
    double start_boot_ms;
    Timeline timeline;
};

// A null pointer here means that tracing is off. The reference lets start() fill it in.
std::unique_ptr<Process>& process() {
    static std::unique_ptr<Process> instance;
    return instance;
}

}  // namespace

std::string_view phase_name(Phase phase) {
    for (const PhaseRow& row : kPhases) {
        if (row.phase == phase) return row.name;
    }
    return "unknown";
}

std::optional<Phase> page_phase(std::string_view name) {
    for (const PhaseRow& row : kPhases) {
        if (row.from_page && row.name == name) return row.phase;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> start_ticks_from_stat(std::string_view stat) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Fields after the name start at 3 (state); the start time is 22.
    constexpr int kFirstField = 3;
    constexpr int kStartTime = 22;
    // Each pass strips the leading spaces and then one field, so the loop ends at field 22 or when
    // the text runs out.
    for (int field = kFirstField;; ++field) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        // The last field has no space after it: find() then gives npos, and min() cuts that to the
        // length left.
        const auto end = std::min(rest.find(' '), rest.size());
        if (field == kStartTime) {
            std::uint64_t ticks = 0;
            const std::string_view token = rest.substr(0, end);
            const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), ticks);
            // from_chars stops at the first character that is not a digit, so "12x" is refused by
            // the pointer check; a number too large is refused through ec.
            if (ec != std::errc() || ptr != token.data() + token.size() || token.empty()) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
    }
}

std::string format_line(Phase phase, double ms) {
    char number[32];
    std::snprintf(number, sizeof number, "%9.1f", ms);
    return "[trace] " + std::string(number) + " ms  " + std::string(phase_name(phase));
}

Timeline::Timeline(Clock since_start, Sink sink) : since_start_(std::move(since_start)), sink_(std::move(sink)) {}

void Timeline::mark(Phase phase) {
    // Checked here as well as in mark_at() so that a repeated mark does not read the clock.
    if (!marked(phase)) mark_at(phase, since_start_());
}

void Timeline::mark_at(Phase phase, double ms_since_start) {
    if (marked(phase)) return;
    seen_ |= bit(phase);
    sink_(format_line(phase, ms_since_start));
}

bool Timeline::marked(Phase phase) const { return (seen_ & bit(phase)) != 0; }

void start() {
    if (env_text("NOLT_TRACE") != "1" || process()) return;
    // Without /proc the timeline counts from here instead.
    const double start_boot_ms = process_start_boot_ms().value_or(clock_ms(CLOCK_BOOTTIME));
    // The clock captures the start time by value, so it does not depend on where the Process
    // object lives.
    process() = std::make_unique<Process>(
        Process{start_boot_ms, Timeline([start_boot_ms] { return clock_ms(CLOCK_BOOTTIME) - start_boot_ms; },
                                        [](const std::string& line) {
                                            std::fprintf(stderr, "%s\n", line.c_str());
                                            std::fflush(stderr);
                                        })});
}

bool enabled() { return process() != nullptr; }

void mark(Phase phase) {
    if (auto& p = process()) p->timeline.mark(phase);
}

bool mark_page(std::string_view name, double epoch_ms) {
    auto& p = process();
    const auto phase = page_phase(name);
    if (!p || !phase) return false;
    // The page's wall clock, moved onto ours through the present moment.
    const double since_start_now = clock_ms(CLOCK_BOOTTIME) - p->start_boot_ms;
    // If 500 ms have passed and the wall clock reads 10000, the process started at 9500, and a
    // page mark of 9900 lands at 400 ms. A wall clock set between the page's reading and this call
    // shifts the result by as much.
    const double start_epoch_ms = clock_ms(CLOCK_REALTIME) - since_start_now;
    p->timeline.mark_at(*phase, epoch_ms - start_epoch_ms);
    return true;
}

}  // namespace nolt::trace
