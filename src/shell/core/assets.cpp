/*
 * Turns a request path into a key for the embedded asset table, finds the entry and its content
 * type, and packs or unpacks gzip data held in memory. A URI path goes through asset_key_for
 * first, since find_asset compares keys byte for byte and does no decoding of its own. Malformed
 * paths and zlib failures come back as an empty optional or an error text. The functions share no
 * mutable state, so they can be called in any order.
 */
#include "assets.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nolt::shell {

namespace {

struct MimeEntry {
    std::string_view extension;
    std::string_view mime;
};

// Extensions are lower case and without the dot, as mime_type_for looks them up. Keep the count
// equal to the rows: a larger one leaves blank entries, and a name ending in a dot would then
// match one and get an empty type.
constexpr std::array<MimeEntry, 22> kMimeTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"txt", "text/plain; charset=utf-8"},
    {"wasm", "application/wasm"},
}};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot is part of the name, not the start of an extension, so ".json" gets the
    // fallback type while "a.json" does not.
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    std::ranges::transform(ext, ext.begin(), lower);
    for (const MimeEntry& entry : kMimeTypes) {
        if (entry.extension == ext) return entry.mime;
    }
    return "application/octet-stream";
}

std::optional<std::string> asset_key_for(std::string_view uri_path) {
    const auto end = uri_path.find_first_of("?#");
    if (end != std::string_view::npos) uri_path = uri_path.substr(0, end);
    std::string key;
    for (std::size_t i = 0; i < uri_path.size(); ++i) {
        if (uri_path[i] != '%') {
            key += uri_path[i];
            continue;
        }
        // Both digits must be present: "%41" passes at i = 0 (2 < 3), while "a%4" is refused at i
        // = 1 (3 >= 3).
        if (i + 2 >= uri_path.size()) return std::nullopt;
        const int hi = hex_value(uri_path[i + 1]);
        const int lo = hex_value(uri_path[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Decoding happens once and before the checks
        // below, so "%2e%2e" is caught as "..", while "%252e" stays the literal text "%2e".
        key += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    while (!key.empty() && key.front() == '/') key.erase(0, 1);
    // An empty path, "/" and "///" all end up here.
    if (key.empty()) return std::string("index.html");
    if (key.find('\0') != std::string::npos || key.find('\\') != std::string::npos) return std::nullopt;
    // Reject any "." or ".." segment: the table has none, and a path that
    // names one is not a request for a file of ours.
    std::size_t start = 0;
    while (start <= key.size()) {
        const auto slash = key.find('/', start);
        const std::string_view segment =
            std::string_view(key).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (key.back() == '/') key += "index.html";
    return key;
}

// Binary search, so an unsorted table would make present files look missing. The result points
// into the caller's table and is null when no path equals the key.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view key) {
    // The generator writes the table sorted by path.
    const auto it = std::ranges::lower_bound(table, key, {}, &EmbeddedAsset::path);
    return it != table.end() && it->path == key ? &*it : nullptr;
}

std::expected<std::string, std::string> gzip_compress(std::string_view data) {
    z_stream stream{};
    // 15 window bits + 16 asks zlib for a gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::unexpected("deflateInit2 failed");
    }
    // Sized for the worst case up front, because the single Z_FINISH call below has no loop to
    // supply more room.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::unexpected("deflate did not finish");
    return out;
}

std::expected<std::string, std::string> gzip_inflate(std::span<const unsigned char> data, std::size_t expected_size) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::unexpected("inflateInit2 failed");
    // One spare byte, so data longer than the table says cannot end cleanly.
    std::string out(expected_size + 1, '\0');
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::unexpected("corrupt or truncated gzip data");
    // With an expected size of 10 the buffer holds 11: a stream of exactly 11 bytes can still
    // reach its end and is turned down here, as is a shorter one, while a longer one runs out of
    // room and fails the check above.
    if (produced != expected_size) return std::unexpected("inflated size does not match the table");
    out.resize(produced);
    return out;
}

}  // namespace nolt::shell
