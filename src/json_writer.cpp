/*
 * Appends compact JSON text to a caller's string, as single values or as a whole container built
 * from events. JsonValueWriter keeps one flag per open container and one for a pending key;
 * separate() consults both before a key, scalar or opening bracket to decide on a comma. start()
 * must come first, since it sets the output and clears what an earlier value left behind.
 */
#include "json_writer.h"

#include "json.h"

namespace nolt {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes that need no escape are copied in runs, with `plain` marking where the current run
        // begins. In `ab"c` the quote at i = 2 flushes `ab` and moves `plain` to 3, so `c` goes
        // out after the loop.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0x0F];
        }
    }
    out.append(text, plain);
    out += '"';
}

// The library's own float formatting: its shortest round-trip form is not
// what std::to_chars writes ("48.0" against "48").
void append_json_double(std::string& out, double d) { out += Json(d).dump(); }

void append_json_scalar(std::string& out, const JsonScalar& value) {
    std::visit(
        [&](auto x) {
            using X = decltype(x);
            if constexpr (std::is_same_v<X, std::nullptr_t>)
                out += "null";
            else if constexpr (std::is_same_v<X, bool>)
                out += x ? "true" : "false";
            else if constexpr (std::is_same_v<X, double>)
                append_json_double(out, x);
            else if constexpr (std::is_same_v<X, const std::string*>)
                append_json_string(out, *x);
            else
                append_json_integer(out, x);
        },
        value);
}

void JsonValueWriter::start(std::string* out) {
    out_ = out;
    first_.clear();
    after_key_ = false;
}

bool JsonValueWriter::open(char bracket) {
    // Tested before separate(), so a refused bracket changes neither the text nor the flags.
    if (first_.size() >= kMaxDepth) return false;
    separate();
    *out_ += bracket;
    // Pushed after separate(), which must first mark the parent as no longer empty: in [[1],2]
    // that mark puts the comma before the 2.
    first_.push_back(true);
    return true;
}

bool JsonValueWriter::close(char bracket) {
    *out_ += bracket;
    first_.pop_back();
    return first_.empty();
}

void JsonValueWriter::key(std::string_view name) {
    separate();
    append_json_string(*out_, name);
    *out_ += ':';
    after_key_ = true;
}

void JsonValueWriter::scalar(const JsonScalar& value) {
    separate();
    append_json_scalar(*out_, value);
}

// A value right after its key takes no comma; any other but the first in
// its container does.
void JsonValueWriter::separate() {
    if (after_key_) {
        after_key_ = false;
    } else if (!first_.empty()) {
        if (!first_.back()) *out_ += ',';
        first_.back() = false;
    }
}

}  // namespace nolt
