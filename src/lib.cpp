/*
 * Filters strings down to the links that begin with the scheme and hands them to the running
 * application. emit_deep_links() trims and filters, passes the event to the target, brings the
 * window forward and writes the log line last, with list_notation() making the links printable.
 * second_launch_links() is a separate filter for an argument list and keeps each match exactly as
 * received.
 */
#include "lib.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include "text.h"

namespace nolt {

namespace {

constexpr std::string_view kScheme = "vorn:";

}  // namespace

Json to_json(const DeepLinkEvent& event) {
    Json json = Json::object();
    json["urls"] = event.urls;
    return json;
}

bool accepts_deep_link(std::string_view link) { return starts_with_ascii_ci(trim(link), kScheme); }

std::vector<std::string> accepted_deep_links(std::span<const std::string> links) {
    std::vector<std::string> accepted;
    for (const std::string& link : links) {
        const std::string_view trimmed = trim(link);
        // The prefix is tested on the trimmed text, and that same text is stored, so "  VORN:x "
        // is kept as "VORN:x": the letter case survives.
        if (starts_with_ascii_ci(trimmed, kScheme)) accepted.emplace_back(trimmed);
    }
    return accepted;
}

std::vector<std::string> second_launch_links(std::span<const std::string> argv) {
    std::vector<std::string> kept;
    // Starts at 1 to skip the program path; an empty argv gives an empty result.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (starts_with_ascii_ci(argv[i], kScheme)) kept.push_back(argv[i]);
    }
    return kept;
}

std::string list_notation(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        const std::string_view item = items[i];
        for (std::size_t at = 0; at < item.size(); ++at) {
            const auto c = static_cast<unsigned char>(item[at]);
            // C1 controls arrive in UTF-8 as C2 80 to C2 9F.
            const bool c1 = c == 0xC2 && at + 1 < item.size() && static_cast<unsigned char>(item[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(item[at + 1]) <= 0x9F;
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7F || c1) {
                const unsigned code = c1 ? static_cast<unsigned char>(item[++at]) : c;
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", code);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += '"';
    }
    out += ']';
    return out;
}

void emit_deep_links(DeepLinkTarget& app, std::span<const std::string> links, std::ostream& log) {
    DeepLinkEvent event{accepted_deep_links(links)};
    // With no accepted link nothing happens at all: no event, no window raised, no log line.
    if (event.urls.empty()) return;
    app.emit_open(event);
    app.bring_forward();
    // One write, so lines from two threads never interleave.
    std::ostringstream line;
    line << "[NOLT] deep link: " << list_notation(event.urls) << '\n';
    log << line.str() << std::flush;
}

void emit_deep_links(DeepLinkTarget& app, std::span<const std::string> links) {
    emit_deep_links(app, links, std::cerr);
}

}  // namespace nolt
