// Arbitrary typed text through the address reader. Besides the sanitizers'
// checks, every accepted address must be well-formed, must print as valid
// JSON when the input was valid UTF-8, and must read back to itself from its
// own display text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text.h"
#include "url.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool is_label(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char ch : label) {
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
    }
    return true;
}

bool trimmed_and_present(const std::optional<std::string>& part) {
    return !part || (!part->empty() && nolt::trim(*part) == *part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto url = nolt::normalize(input);
    const bool valid_text = nolt::is_valid_utf8(input);

    if (!url) {
        const std::string text = nolt::to_string(url.error());
        check(!text.empty());
        check((url.error().kind == nolt::UrlErrorKind::EmptyAddress) == nolt::trim(input).empty());
        if (valid_text) (void)nolt::Json(text).dump();
        return 0;
    }

    check(url->path.starts_with('/'));
    check(trimmed_and_present(url->query) && trimmed_and_present(url->fragment));
    check(url->display == nolt::format_display(url->scheme, url->host, url->path, url->query, url->fragment));
    if (url->scheme == nolt::UrlScheme::Vorn) {
        check(is_label(url->label));
        check(url->host == url->label + ".vorn");
    } else {
        check(url->label.empty() && !url->host.empty());
    }
    if (valid_text) (void)nolt::to_json(*url).dump();

    // White space at the end of the display is trimmed away when it is read
    // again, so only displays without it must come back unchanged.
    if (nolt::trim(url->display) == url->display) {
        const auto again = nolt::normalize(url->display);
        check(again.has_value() && *again == *url);
    }
    return 0;
}
