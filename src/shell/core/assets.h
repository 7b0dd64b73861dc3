#pragma once

// The front end's files as the executable carries them: gzip-compressed
// bytes, looked up by request path and inflated when served.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nolt::shell {

struct EmbeddedAsset {
    std::string_view path;  // relative, without leading "/": "index.html", "assets/app.js"
    std::string_view mime;
    std::span<const unsigned char> gzip;
    std::size_t size;  // inflated length
};

// The MIME type served for a file name, by its extension; unknown ones are
// "application/octet-stream" so the webview never sniffs them into a document.
std::string_view mime_type_for(std::string_view path);

// The table key for the path part of a request URI: the leading "/" removed,
// query and fragment dropped, "" mapped to "index.html". Nothing for paths
// that try to leave the root or are not valid percent-encoding.
std::optional<std::string> asset_key_for(std::string_view uri_path);

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view key);

std::expected<std::string, std::string> gzip_compress(std::string_view data);
std::expected<std::string, std::string> gzip_inflate(std::span<const unsigned char> data, std::size_t expected_size);

}  // namespace nolt::shell
