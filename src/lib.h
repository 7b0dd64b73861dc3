#pragma once

// The application's entry and the intake of vorn: deep links. `run` lives
// with the desktop shell (src/shell); everything else here is portable and
// tested without a window.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace nolt {

// Builds the fixed configuration, opens the window and runs the event loop.
// Returns the process's exit status.
int run(int argc, char** argv);

inline constexpr std::string_view kDeepLinkEvent = "nolt://open";

// Payload of "nolt://open": the accepted addresses, trimmed, in the order
// received, duplicates kept. Never empty when emitted.
struct DeepLinkEvent {
    std::vector<std::string> urls;
};

Json to_json(const DeepLinkEvent& event);

// Trimmed (Unicode white space), ASCII-lowered, begins with "vorn:".
bool accepts_deep_link(std::string_view link);

// The accepted links, each trimmed, in order.
std::vector<std::string> accepted_deep_links(std::span<const std::string> links);

// Keeps the arguments of a second launch whose ASCII-lowered text begins
// with "vorn:"; they are not trimmed here. The program path is argument 0.
std::vector<std::string> second_launch_links(std::span<const std::string> argv);

// ["a", "b\"c"]: each item quoted, inner quotes and backslashes escaped.
// Control characters are escaped too (\n, \r, \t, else \u{1b} and the
// like, C1 controls included), so a link cannot drive the terminal that
// shows the log line.
std::string list_notation(std::span<const std::string> items);

// What emit_deep_links needs of the running application. Both calls must be
// safe from any thread; failures are the target's to swallow.
class DeepLinkTarget {
public:
    virtual ~DeepLinkTarget() = default;
    virtual void emit_open(const DeepLinkEvent& event) = 0;
    // Un-minimise, focus and show the window labelled "main", when it exists.
    virtual void bring_forward() = 0;
};

// Keeps the vorn: links; when any remain, emits "nolt://open", brings the
// window forward and writes "[NOLT] deep link: [...]" to `log`.
void emit_deep_links(DeepLinkTarget& app, std::span<const std::string> links, std::ostream& log);
void emit_deep_links(DeepLinkTarget& app, std::span<const std::string> links);

}  // namespace nolt
