#pragma once

// Reading what was typed into the address field as one normalised address.
// Vorn addresses are single-label names under ".vorn"; http and https are
// only split into their parts. Text without a scheme is a vorn address.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace nolt {

enum class UrlScheme { Vorn, Http, Https };

// "vorn", "http" or "https": the JSON value and the word before "://".
std::string_view to_string(UrlScheme scheme);

struct VornUrl {
    UrlScheme scheme = UrlScheme::Vorn;
    std::string label;                    // vorn: the lower-case name without ".vorn"; web: ""
    std::string host;                     // vorn: label + ".vorn"; web: the host as typed
    std::string path;                     // always begins with "/"
    std::optional<std::string> query;     // trimmed, never empty
    std::optional<std::string> fragment;  // trimmed, never empty
    std::string display;

    bool operator==(const VornUrl&) const = default;
};

enum class UrlErrorKind { EmptyAddress, UnsupportedScheme, InvalidVornName, MissingHost, InvalidAddress };

// `detail` is the scheme (UnsupportedScheme) or host (InvalidVornName,
// InvalidAddress) as the user typed it; empty for the other kinds.
struct UrlError {
    UrlErrorKind kind;
    std::string detail;

    bool operator==(const UrlError&) const = default;
};

// The only form in which a refused address is reported to anyone.
std::string to_string(const UrlError& error);

std::expected<VornUrl, UrlError> normalize(std::string_view input);

// `rest` is what follows "vorn://" or "vorn:", or a whole address without a scheme.
std::expected<VornUrl, UrlError> normalize_vorn_with_scheme(std::string_view rest);

// Only guarantees the leading "/": no decoding, no dot segments, no merging.
std::string normalize_path(std::string_view path);

std::string format_display(UrlScheme scheme, std::string_view host, std::string_view path,
                           const std::optional<std::string>& query, const std::optional<std::string>& fragment);

Json to_json(const VornUrl& url);

// The bytes percent_encode leaves as they are, besides the ASCII letters and
// digits; every other byte becomes "%XX" in upper-case hex, each byte of a
// non-ASCII character on its own, and a space "%20", never "+".
struct KeptMarks {
    std::string_view marks;
};

// RFC 3986 "unreserved": an address built with it reads the same to every
// URL parser, whatever it makes of the sub-delimiters.
inline constexpr KeptMarks kUnreservedMarks{"-._~"};

// What JavaScript's encodeURIComponent keeps: requests the interface could
// also send from its own script then go out byte for byte the same.
inline constexpr KeptMarks kUriComponentMarks{"-_.!~*'()"};

std::string percent_encode(std::string_view text, KeptMarks kept);

}  // namespace nolt
