#include "text.h"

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

std::optional<DecodedChar> decode_utf8(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) return DecodedChar{b0, 1};

    std::size_t length;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return std::nullopt;

    if (pos + length > s.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return DecodedChar{cp, length};
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const auto c = decode_utf8(s, pos);
        if (!c) return false;
        pos += c->length;
    }
    return true;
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

}  // namespace nolt
