#include "text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace nolt {

bool is_unicode_space(char32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return cp >= 0x2000 && cp <= 0x200A;
    }
}

namespace {

// The well-formed UTF-8 sequences, by their first byte: how many bytes
// follow it, and the range the second must lie in, which rules out overlong
// forms, surrogates and values past U+10FFFF; any later byte lies in
// 80..BF. As the Unicode standard's table of well-formed sequences has them.
struct LeadBytes {
    unsigned char first, last;
    std::uint8_t continuations;
    unsigned char second_min, second_max;
};
constexpr std::array<LeadBytes, 8> kLeadBytes = {{
    {0xC2, 0xDF, 1, 0x80, 0xBF},
    {0xE0, 0xE0, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF},
    {0xF4, 0xF4, 3, 0x80, 0x8F},
}};

// The same rows by byte; `continuations` 0 for a byte that never starts a
// sequence of more than one byte.
constexpr auto kLeadByByte = [] {
    std::array<LeadBytes, 256> by_byte{};
    for (const LeadBytes& row : kLeadBytes) {
        for (unsigned b = row.first; b <= row.last; ++b) by_byte[b] = row;
    }
    return by_byte;
}();

struct Utf8Sequence {
    char32_t cp;
    std::size_t length;  // when not well-formed: of the longest start of a well-formed sequence, at least 1
    bool well_formed;
};

// The sequence at `pos`, which must be inside `s`.
Utf8Sequence read_sequence(std::string_view s, std::size_t pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) return {b0, 1, true};
    const LeadBytes& lead = kLeadByByte[b0];
    if (lead.continuations == 0) return {0, 1, false};
    char32_t cp = b0 & (0x3F >> lead.continuations);
    unsigned char min = lead.second_min;
    unsigned char max = lead.second_max;
    for (std::size_t i = 1; i <= lead.continuations; ++i) {
        if (pos + i >= s.size()) return {0, i, false};
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (b < min || b > max) return {0, i, false};
        cp = (cp << 6) | (b & 0x3F);
        min = 0x80;
        max = 0xBF;
    }
    return {cp, std::size_t{lead.continuations} + 1, true};
}

}  // namespace

std::optional<DecodedChar> decode_utf8(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return std::nullopt;
    const Utf8Sequence sequence = read_sequence(s, pos);
    if (!sequence.well_formed) return std::nullopt;
    return DecodedChar{sequence.cp, sequence.length};
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Sequence sequence = read_sequence(bytes, pos);
        if (sequence.well_formed) {
            out.append(bytes.substr(pos, sequence.length));
        } else {
            out.append("\uFFFD");
        }
        pos += sequence.length;
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const auto c = decode_utf8(s, pos);
        if (!c) return false;
        pos += c->length;
    }
    return true;
}

std::string_view utf8_prefix(std::string_view s, std::size_t bytes) {
    if (s.size() <= bytes) return s;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xc0) == 0x80) --end;
    return s.substr(0, end);
}

bool contains_unicode_space(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const auto c = decode_utf8(s, pos);
        if (c && is_unicode_space(c->cp)) return true;
        pos += c ? c->length : 1;
    }
    return false;
}

namespace {

// Length of the white space code point that ends at `end`, or 0.
std::size_t trailing_space_length(std::string_view s, std::size_t end) {
    // A code point is at most four bytes; find its start by skipping continuation bytes.
    std::size_t start = end;
    for (int i = 0; i < 4 && start > 0; ++i) {
        --start;
        if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
    }
    const auto c = decode_utf8(s, start);
    if (c && start + c->length == end && is_unicode_space(c->cp)) return c->length;
    return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto c = decode_utf8(s, begin);
        if (!c || !is_unicode_space(c->cp)) break;
        begin += c->length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const std::size_t n = trailing_space_length(s, end);
        if (n == 0) break;
        end -= n;
    }
    return s.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals_ascii(s.substr(0, prefix.size()), prefix);
}

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

bool is_storage_label(std::string_view label) {
    if (label.empty() || label.size() > 63) return false;
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    };
    return std::ranges::all_of(label, allowed) && label.front() != '-' && label.front() != '_';
}

}  // namespace nolt
