/*
 * Lower-cases UTF-8 text in two passes. The first splits the input into units, each holding a
 * decoded code point or one byte that did not decode; the second writes the units out in order.
 * The split comes first because the form of a capital sigma depends on what stands on both sides
 * of it. Other code points are looked up by binary search in the included tables, which must stay
 * sorted for that.
 */
#include "unicode_lower.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "text.h"

namespace nolt {
namespace {

struct LowerPair {
    char32_t from;
    char32_t to;
};
struct CodeRange {
    char32_t lo;
    char32_t hi;
};

#include "unicode_lower_tables.inc"

constexpr char32_t kCapitalSigma = 0x03A3;

// Finds the first range that starts after cp, so only the one before it can hold cp. This needs
// ranges sorted by lo that do not overlap. With 10-20 and 30-40, the value 25 lands on the second
// range, and the first ends at 20, so the answer is false. The test against begin covers a cp
// below the first range.
bool in_ranges(const CodeRange* begin, const CodeRange* end, char32_t cp) {
    const CodeRange* it = std::upper_bound(begin, end, cp, [](char32_t v, const CodeRange& r) { return v < r.lo; });
    return it != begin && cp <= std::prev(it)->hi;
}

bool is_cased(char32_t cp) { return in_ranges(std::begin(kCasedRanges), std::end(kCasedRanges), cp); }
bool is_case_ignorable(char32_t cp) {
    return in_ranges(std::begin(kCaseIgnorableRanges), std::end(kCaseIgnorableRanges), cp);
}

// Does not check cp, so callers pass only decoded code points, table values and constants. For
// example 0x03C2 takes the two-byte form: 0xC0 | 0x0F gives CF and 0x80 | 0x02 gives 82.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One decoded position: a code point, or a stray byte kept as it is.
struct Unit {
    std::optional<char32_t> cp;
    std::size_t pos;
    std::size_t length;
};

// Final_Sigma: a cased letter before (past any case-ignorable ones) and none after.
bool cased_after_ignorables(const std::vector<Unit>& units, std::size_t i, int step) {
    // The index is signed so that a step of -1 can reach -1 and end the loop; an unsigned one
    // would wrap around.
    for (std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + step;
         j >= 0 && j < static_cast<std::ptrdiff_t>(units.size()); j += step) {
        const auto& cp = units[static_cast<std::size_t>(j)].cp;
        // A stray byte ends the search as if the text ended there.
        if (!cp) return false;
        // Tested before is_cased, so a code point found in both tables is skipped and does not
        // decide the answer.
        if (is_case_ignorable(*cp)) continue;
        return is_cased(*cp);
    }
    return false;
}

}  // namespace

std::string unicode_lower(std::string_view s) {
    std::vector<Unit> units;
    for (std::size_t pos = 0; pos < s.size();) {
        if (auto d = decode_utf8(s, pos)) {
            units.push_back({d->cp, pos, d->length});
            pos += d->length;
        } else {
            units.push_back({std::nullopt, pos, 1});
            ++pos;
        }
    }

    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        if (!u.cp) {
            out.append(s.substr(u.pos, u.length));
            continue;
        }
        const char32_t cp = *u.cp;
        if (cp == kCapitalSigma) {
            // In "ΟΔΟΣ" the sigma has a cased letter before it and none after, so it becomes
            // U+03C2. A sigma standing alone has none before and becomes U+03C3.
            const bool final_sigma = cased_after_ignorables(units, i, -1) && !cased_after_ignorables(units, i, +1);
            append_utf8(out, final_sigma ? 0x03C2 : 0x03C3);
        } else if (cp == 0x0130) {
            append_utf8(out, U'i');  // capital I with dot above keeps its dot as a combining mark
            append_utf8(out, 0x0307);
        } else {
            // lower_bound gives the first entry not below cp, which may belong to another code
            // point, hence the equality test. A code point without an entry is written unchanged.
            const auto* it = std::lower_bound(std::begin(kLowerSingles), std::end(kLowerSingles), cp,
                                              [](const LowerPair& p, char32_t v) { return p.from < v; });
            append_utf8(out, it != std::end(kLowerSingles) && it->from == cp ? it->to : cp);
        }
    }
    return out;
}

}  // namespace nolt
