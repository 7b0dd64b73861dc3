#pragma once

// One blocking HTTP GET on a fresh libcurl handle: no connection reuse, a
// total time-out, certificates verified, and a bounded body.
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolt {

// Bodies above this size are refused: a peer that streams forever must not
// be able to grow our memory without bound.
inline constexpr std::size_t kMaxResponseBody = 32u * 1024u * 1024u;
inline constexpr std::string_view kBodyTooLargeError = "response body too large (over 32 MiB)";

struct HttpGet {
    std::string url;
    // Total time for connecting, sending, and receiving headers and body.
    std::chrono::milliseconds timeout;
    // Complete header lines such as "Accept: application/json".
    std::vector<std::string> headers;
};

struct HttpResponse {
    long status = 0;
    // Only read for 2xx answers; empty for any other status.
    std::string body;
};

// Fails with libcurl's own one-line description of a transport failure
// (bad URL, scheme other than http/https, resolution, connection, TLS,
// time-out, body cut short), or with kBodyTooLargeError.
std::expected<HttpResponse, std::string> http_get(const HttpGet& request);

// The standard reason phrase of a status code, if it has one.
std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found", or "599 <unknown status code>" for a code without a phrase.
std::string status_text(long status);

}  // namespace nolt
