// The page's own reports to the window, called over the command bridge as
// "page:<name>" beside its commands: that its interface is drawn, the keys
// typed before it listened, and, when tracing, its own start-up phases.
// The bridge takes them only from the app's own page.
#include <optional>
#include <string>
#include <vector>

#include "shell.h"
#include "trace.h"

namespace nolt::shell {

namespace {

using ReportResult = std::expected<Json, std::string>;

// The wall-clock time the page sent with a report, as {at}.
std::optional<double> time_in(const Json& args) {
    const auto at = args.find("at");
    if (at == args.end() || !at->is_number()) return std::nullopt;
    return at->get<double>();
}

// The frame showing the interface has been drawn, as {at} on the page's
// clock. Offered in every mode: the first-paint watch marks the frame after
// it as the one that shows the interface.
ReportResult interface_shown(Shell& shell, const Json& args) {
    if (const auto at = time_in(args)) trace::mark_page(trace::phase_name(trace::Phase::ChromeFramed), *at);
    report_interface_shown(shell);
    return Json(nullptr);
}

// Keys typed while the interface could not take them yet are kept by the
// window (EarlyKeys, input.cpp) and handed over here, once the interface
// listens, as a list of {key, ctrl, shift, alt, meta}. The interface asks
// until the list comes back empty, which ends the keeping: later keys go
// to the page itself.
ReportResult early_keys(Shell& shell, const Json&) {
    Json list = Json::array();
    for (const TypedKey& k : shell.early_keys.take()) {
        list.push_back({{"key", k.key}, {"ctrl", k.ctrl}, {"shift", k.shift}, {"alt", k.alt}, {"meta", k.meta}});
    }
    return list;
}

// Under NOLT_TRACE=1 or NOLT_BENCH=1 only, which the page is told of
// (window.__NOLT__.tracing): a phase of its own as {phase, at}.
ReportResult trace_phase(Shell&, const Json& args) {
    const auto at = time_in(args);
    const auto phase = args.find("phase");
    if (!at || phase == args.end() || !phase->is_string())
        return std::unexpected(std::string("trace needs a phase and a time"));
    trace::mark_page(phase->get<std::string>(), *at);
    return Json(nullptr);
}

bool always(const Shell&) { return true; }

struct PageReport {
    std::string_view name;
    ReportResult (*take)(Shell&, const Json&);
    bool (*offered)(const Shell&);  // in this mode
};

const PageReport kPageReports[] = {
    {"interface_shown", interface_shown, always},
    {"early_keys", early_keys, always},
    {"trace", trace_phase, page_traces},
};

}  // namespace

bool page_traces(const Shell& shell) { return trace::enabled() || shell.bench; }

std::expected<Json, std::string> take_page_report(Shell& shell, std::string_view name, const Json& args) {
    for (const PageReport& report : kPageReports) {
        if (report.name == name && report.offered(shell)) return report.take(shell, args);
    }
    return std::unexpected("page report " + std::string(name) + " is not taken");
}

}  // namespace nolt::shell
