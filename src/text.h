#pragma once

// Text rules shared by the address, term and name modules: Unicode white
// space, ASCII-only case folding, byte positions in UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace nolt {

// True for the code points with the Unicode White_Space property.
bool is_unicode_space(char32_t cp);

// Decodes one UTF-8 code point at `pos`; returns it and its length in bytes,
// or nothing when the bytes there are not well-formed UTF-8.
struct DecodedChar {
    char32_t cp;
    std::size_t length;
};
std::optional<DecodedChar> decode_utf8(std::string_view s, std::size_t pos);

bool is_valid_utf8(std::string_view s);

// `bytes` with each ill-formed part replaced by one U+FFFD per longest start
// of a well-formed sequence, as browsers decode it, so that one broken
// character never swallows the next.
std::string to_valid_utf8(std::string_view bytes);

// The longest prefix of `s` of at most `bytes` bytes that does not cut a
// character in two (s being well-formed UTF-8).
std::string_view utf8_prefix(std::string_view s, std::size_t bytes);

// True when any code point of `s` is Unicode white space.
bool contains_unicode_space(std::string_view s);

// Removes Unicode white space at both ends. Ill-formed bytes are never white space.
std::string_view trim(std::string_view s);

// Changes only the ASCII letters A to Z.
std::string ascii_lower(std::string_view s);

bool iequals_ascii(std::string_view a, std::string_view b);
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);

// A realm label that may name a folder or a key of its own (its storage,
// its zoom level): 1 to 63 characters of a-z, 0-9, "-" and "_", starting
// with a letter or digit. Anything else (upper case, dots, slashes, white
// space, non-ASCII, empty) is refused before it can become part of a path.
bool is_storage_label(std::string_view label);

// The value of an environment variable, or nothing when it is unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace nolt
