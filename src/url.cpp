/*
 * Turns address text into a VornUrl, or into a UrlError that says why it was refused. normalize
 * chooses the path by scheme: http and https go to normalize_web, which splits without checking
 * the host, while vorn and scheme-less text go to normalize_vorn_with_scheme, which also
 * lower-cases and checks the name. Both cut the text with split_address and build the display
 * string last, from the finished parts. percent_encode stands apart from this path and works on
 * single values.
 */
#include "url.h"

#include "text.h"

namespace nolt {

namespace {

constexpr std::string_view kVornSuffix = ".vorn";
constexpr std::size_t kMaxLabelLength = 63;

// host and path are views into the text given to split_address and last only as long as it does;
// query and fragment own their text.
struct AddressParts {
    std::string_view host;
    std::string_view path;  // "" when the host was not followed by "/"
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// Trimmed, and absent when nothing is left: "garage?" has no query at all.
std::optional<std::string> optional_part(std::string_view text) {
    const std::string_view t = trim(text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// The fragment is cut first so a "?" after "#" stays in the fragment.
AddressParts split_address(std::string_view rest) {
    AddressParts parts;
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = optional_part(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    // Cut before the search for "/", so a slash inside the query does not start a path:
    // "garage?u=/x" has host "garage", an empty path and query "u=/x".
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = optional_part(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
        parts.host = rest.substr(0, slash);
        parts.path = rest.substr(slash);
    } else {
        parts.host = rest;
    }
    return parts;
}

// Knows lower-case letters only, so a label has to be lower-cased before it is checked.
bool is_label_edge(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }

// Takes 1 to 63 bytes, with hyphens only inside: "a-b" passes, "-a" and "a-" do not. Any byte
// outside ASCII fails too.
bool is_valid_label(std::string_view label) {
    if (label.empty() || label.size() > kMaxLabelLength) return false;
    if (!is_label_edge(label.front()) || !is_label_edge(label.back())) return false;
    for (const char ch : label) {
        if (!is_label_edge(ch) && ch != '-') return false;
    }
    return true;
}

std::expected<VornUrl, UrlError> normalize_web(UrlScheme scheme, std::string_view t) {
    const auto sep = t.find("://");
    if (sep == std::string_view::npos || sep + 3 == t.size()) {
        return std::unexpected(UrlError{UrlErrorKind::MissingHost, {}});
    }
    AddressParts parts = split_address(t.substr(sep + 3));
    if (parts.host.empty()) return std::unexpected(UrlError{UrlErrorKind::MissingHost, {}});

    VornUrl url;
    url.scheme = scheme;
    url.host = std::string(parts.host);
    url.path = normalize_path(parts.path);
    url.query = std::move(parts.query);
    url.fragment = std::move(parts.fragment);
    // Reads the query and fragment from url because those in parts have already been moved away.
    url.display = format_display(url.scheme, url.host, url.path, url.query, url.fragment);
    return url;
}

}  // namespace

std::string_view to_string(UrlScheme scheme) {
    switch (scheme) {
        case UrlScheme::Vorn: return "vorn";
        case UrlScheme::Http: return "http";
        case UrlScheme::Https: return "https";
    }
    return "vorn";
}

std::string to_string(const UrlError& error) {
    switch (error.kind) {
        case UrlErrorKind::EmptyAddress: return "empty address";
        case UrlErrorKind::UnsupportedScheme: return "unsupported scheme: " + error.detail;
        case UrlErrorKind::InvalidVornName: return "invalid VORN name: " + error.detail;
        case UrlErrorKind::MissingHost: return "missing host";
        case UrlErrorKind::InvalidAddress: return "invalid address: " + error.detail;
    }
    return "invalid address: " + error.detail;
}

std::expected<VornUrl, UrlError> normalize(std::string_view input) {
    const std::string_view t = trim(input);
    if (t.empty()) return std::unexpected(UrlError{UrlErrorKind::EmptyAddress, {}});

    // ASCII lower-casing keeps every byte position, so tests run on `lower`
    // while everything kept is cut from `t` with the user's own case.
    const std::string lower = ascii_lower(t);
    // The bare "https:" is matched here so that it is reported as a missing host. Left to the vorn
    // path, its colon would make it an invalid address.
    if (lower.starts_with("https://") || lower == "https:") return normalize_web(UrlScheme::Https, t);
    if (lower.starts_with("http://") || lower == "http:") return normalize_web(UrlScheme::Http, t);

    if (const auto sep = t.find("://"); sep != std::string_view::npos) {
        const std::string_view prefix = t.substr(0, sep);
        if (iequals_ascii(prefix, "vorn")) return normalize_vorn_with_scheme(t.substr(sep + 3));
        return std::unexpected(UrlError{UrlErrorKind::UnsupportedScheme, std::string(prefix)});
    }
    if (lower.starts_with("vorn:")) return normalize_vorn_with_scheme(t.substr(5));
    return normalize_vorn_with_scheme(t);
}

std::expected<VornUrl, UrlError> normalize_vorn_with_scheme(std::string_view rest) {
    const std::string_view s = trim(rest);
    if (s.empty()) return std::unexpected(UrlError{UrlErrorKind::MissingHost, {}});

    AddressParts parts = split_address(s);
    // Trimmed again because white space can stand before the "/", "?" or "#" that ended the host,
    // as in "garage /a".
    std::string_view host = trim(parts.host);
    while (host.ends_with('.')) host.remove_suffix(1);
    // Reached by "/a", which has no host, and by "..", which has nothing but dots.
    if (host.empty()) return std::unexpected(UrlError{UrlErrorKind::MissingHost, {}});

    // Comes before the name check so that a port or user info is reported as an invalid address,
    // not as an invalid name.
    if (host.find_first_of("@:") != std::string_view::npos) {
        return std::unexpected(UrlError{UrlErrorKind::InvalidAddress, std::string(host)});
    }
    std::string label = ascii_lower(host);
    // Removes one suffix at most. "Garage.vorn" becomes "garage"; "a.vorn.vorn" becomes "a.vorn"
    // and is refused for its dot; ".vorn" becomes an empty label, which is_valid_label refuses.
    if (label.ends_with(kVornSuffix)) label.resize(label.size() - kVornSuffix.size());
    // Only single-label names exist, so any dot left is a refusal.
    if (label.find('.') != std::string::npos || !is_valid_label(label)) {
        return std::unexpected(UrlError{UrlErrorKind::InvalidVornName, std::string(host)});
    }

    VornUrl url;
    url.scheme = UrlScheme::Vorn;
    // Built before the next line moves label away.
    url.host = label + std::string(kVornSuffix);
    url.label = std::move(label);
    url.path = normalize_path(parts.path);
    url.query = std::move(parts.query);
    url.fragment = std::move(parts.fragment);
    url.display = format_display(url.scheme, url.host, url.path, url.query, url.fragment);
    return url;
}

std::string normalize_path(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    return "/" + std::string(path);
}

std::string format_display(UrlScheme scheme, std::string_view host, std::string_view path,
                           const std::optional<std::string>& query, const std::optional<std::string>& fragment) {
    std::string out;
    // The 16 covers the longest scheme (5 bytes), "://" (3), "?" and "#", so the appends below
    // need no second allocation.
    out.reserve(host.size() + path.size() + 16 + (query ? query->size() : 0) + (fragment ? fragment->size() : 0));
    out.append(to_string(scheme)).append("://").append(host).append(path);
    if (query) out.append("?").append(*query);
    if (fragment) out.append("#").append(*fragment);
    return out;
}

Json to_json(const VornUrl& url) {
    Json j = Json::object();
    j["scheme"] = std::string(to_string(url.scheme));
    j["label"] = url.label;
    j["host"] = url.host;
    j["path"] = url.path;
    j["query"] = or_null(url.query);
    j["fragment"] = or_null(url.fragment);
    j["display"] = url.display;
    return j;
}

// "%" is in neither of the declared mark sets, so text that is already encoded is encoded again
// with them: "%20" becomes "%2520".
std::string percent_encode(std::string_view text, KeptMarks kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and its shift would index
        // outside kHex. As unsigned, 0xC3 gives 12 and 3, written "%C3".
        const auto ch = static_cast<unsigned char>(c);
        const bool alphanumeric = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (alphanumeric || kept.marks.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 0x0F];
        }
    }
    return out;
}

}  // namespace nolt
