/*
 * Turns the name a page suggests into one that can be created in a folder, finds a variant of it
 * that is not yet taken, and builds the sentences shown to the user. A name is cleaned first and
 * numbered afterwards; both steps split off the extension by the same rule, so shortening and
 * numbering change only the stem. Nothing here touches the disk or keeps state between calls:
 * whether a name is taken comes from the caller's predicate.
 */
#include "downloads.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "text.h"

namespace nolt {

namespace {

// Code points a file name never keeps: controls, and the marks that make
// "report<RLO>fdp.exe" read as "reportexe.pdf".
bool is_dropped(char32_t cp) {
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f)) return true;
    if (cp == 0x200e || cp == 0x200f) return true;
    if (cp >= 0x202a && cp <= 0x202e) return true;
    return cp >= 0x2066 && cp <= 0x2069;
}

// White space and dots off both ends, until neither is left there.
std::string_view trim_name(std::string_view name) {
    // One pass is not enough, since removing dots can expose white space and the reverse: ". .a"
    // becomes " .a", then "a". The loop ends once a pass removes nothing.
    for (;;) {
        std::string_view next = trim(name);
        while (!next.empty() && next.front() == '.') next.remove_prefix(1);
        while (!next.empty() && next.back() == '.') next.remove_suffix(1);
        if (next.size() == name.size()) return next;
        name = next;
    }
}

// A name's stem and extension (with its dot); ".tar.gz" and the like count
// as one. A leading dot starts no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {name, {}};
    std::size_t start = dot;
    const std::string_view before = name.substr(0, dot);
    // For "backup.tar.gz" the last dot is at 10 and the stem ends at 6. The size must exceed 4 so
    // that ".tar.gz" keeps a stem: it splits into ".tar" and ".gz".
    if (before.size() > 4 && iequals_ascii(before.substr(before.size() - 4), ".tar")) start = dot - 4;
    return {name.substr(0, start), name.substr(start)};
}

// An extension longer than this is part of the name, not a type.
constexpr std::size_t kMaxExtensionBytes = 16;

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    const std::string valid = to_valid_utf8(suggested);
    std::string kept;
    kept.reserve(valid.size());
    for (std::size_t pos = 0; pos < valid.size();) {
        const auto decoded = decode_utf8(valid, pos);
        // A failed decode skips one byte without keeping it, so the loop still advances.
        const std::size_t length = decoded ? decoded->length : 1;
        if (!decoded || !is_dropped(decoded->cp)) kept.append(valid, pos, length);
        pos += length;
    }
    // Trimming comes after the drop, because a removed mark may have been hiding a dot or space at
    // either end.
    std::string name(trim_name(kept));
    if (name.size() > kMaxDownloadNameBytes) {
        auto [stem, extension] = split_extension(name);
        if (extension.size() > kMaxExtensionBytes) {
            stem = name;
            extension = {};
        }
        // The extension is at most 16 bytes here, so the subtraction cannot wrap; ".pdf" leaves
        // 196 bytes for the stem. Both parts are views into name, which is replaced only after the
        // new string is built.
        const std::string_view short_stem = trim_name(utf8_prefix(stem, kMaxDownloadNameBytes - extension.size()));
        name = std::string(trim_name(std::string(short_stem) + std::string(extension)));
    }
    return name.empty() ? std::string(kFallbackDownloadName) : name;
}

std::string numbered_file_name(std::string_view name, int n) {
    const auto [stem, extension] = split_extension(name);
    return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

std::expected<std::string, std::string> free_download_name(std::string_view name,
                                                           const std::function<bool(const std::string&)>& taken) {
    std::string candidate(name);
    // n is the number to try next, so the limit is reported only after the name numbered 999 was
    // itself found taken.
    for (int n = 1; taken(candidate); ++n) {
        if (n > kMaxDownloadNumber) {
            return std::unexpected("Every name from " + std::string(name) + " to " +
                                   numbered_file_name(name, kMaxDownloadNumber) + " is taken in the download folder.");
        }
        candidate = numbered_file_name(name, n);
    }
    return candidate;
}

std::string size_text(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static constexpr std::array<const char*, 6> kUnits{"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // Rounded first, so 999,950 bytes reads "1.0 MB", never "1000.0 kB".
    while (std::round(value * 10) / 10 >= 1000.0 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string download_prompt(std::string_view realm, std::string_view name, std::optional<std::uint64_t> size) {
    std::string text = std::string(realm) + " wants to save " + std::string(name);
    // A known size of zero is still shown, as "0 bytes".
    if (size) text += ", " + size_text(*size);
    return text;
}

std::string download_refused_text(std::string_view realm, std::string_view name) {
    return std::string(realm) + " asked to save " + std::string(name) +
           " while another download was waiting for an answer; it was discarded and nothing was saved.";
}

std::string realm_host(std::string_view label) { return std::string(label) + ".vorn"; }

}  // namespace nolt
