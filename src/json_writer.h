#pragma once

// Compact JSON text written by hand, byte for byte as the JSON library
// (json.h) dumps the same values: no spaces, UTF-8 kept as it is, the same
// escapes and number forms. Large records are written with these straight
// from their members or from a reader's events, so no JSON tree of them is
// ever built, and the text still equals what the library would have made.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nolt {

// `text` in quotes, with `"`, `\` and the control characters escaped.
// The bytes are copied as they are: `text` must already be valid UTF-8.
void append_json_string(std::string& out, std::string_view text);

template <std::integral Integer>
void append_json_integer(std::string& out, Integer n) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
    out.append(buffer, end);
}

// A number with a fraction keeps the library's shortest form that reads
// back to the same double ("48.0", "1e+100"); NaN and infinities are null.
void append_json_double(std::string& out, double d);

// One scalar value as a JSON reader reports it. A string is pointed at:
// the reader's buffer is used for the moment it takes to store or write it.
using JsonScalar = std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, const std::string*>;

void append_json_scalar(std::string& out, const JsonScalar& value);

// Writes one object or array from a reader's events (open, key, scalar,
// close), placing the commas and colons. It trusts the events to be
// balanced, as a JSON reader reports them.
class JsonValueWriter {
public:
    // Deepest nesting written: the value's readers should not have to take more.
    static constexpr std::size_t kMaxDepth = 256;

    // Starts a new value appended to `out`, which must outlive the writing.
    void start(std::string* out);
    // `bracket` is '{' or '['. False, writing nothing, when the value would
    // nest deeper than kMaxDepth.
    bool open(char bracket);
    // `bracket` is '}' or ']'. True when this closed the outermost container:
    // the value is complete.
    bool close(char bracket);
    void key(std::string_view name);
    void scalar(const JsonScalar& value);

private:
    void separate();

    std::string* out_ = nullptr;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool after_key_ = false;
};

}  // namespace nolt
