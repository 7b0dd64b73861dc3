// Arbitrary typed text through the term reader and the term registry. A
// parsed request must name a valid term, keep the trimmed input, encode as
// valid JSON, and lead to a vorn address that is either accepted for the
// same label or refused only as a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "term.h"
#include "term_registry.h"
#include "text.h"
#include "url.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool valid_text = nolt::is_valid_utf8(input);

    check(nolt::is_valid_utf8(nolt::urlencoding_decode(input)));

    // The input's words double as compute names, so lookups sometimes hit.
    const nolt::TermRegistry registry = nolt::build_registry(nolt::tokenize(input));
    check(registry.contains("nolt") && registry.at("nolt").handler == nolt::TermHandler::Nolt);
    for (const auto& [term, record] : registry) check(!term.empty() && term == record.term);

    const auto lookup = nolt::lookup(input, registry);
    const auto parsed = nolt::parse_term_input(input);
    check(lookup.has_value() == parsed.has_value());
    if (!parsed) return 0;

    check(lookup->parsed == *parsed);
    check(lookup->registered == lookup->record.has_value());
    check(nolt::is_valid_term(parsed->term));
    check(parsed->raw == nolt::trim(input));
    check(nolt::trim(parsed->query) == parsed->query);
    if (parsed->form == nolt::TermForm::Bare) check(parsed->query.empty());
    if (parsed->form == nolt::TermForm::Speech) check(!parsed->query.empty());
    if (parsed->form == nolt::TermForm::Colon) check(parsed->stripped.empty());
    if (valid_text) (void)nolt::to_json(*lookup).dump();

    const std::string address = nolt::display_url(parsed->term, parsed->query);
    const auto url = nolt::normalize(address);
    if (url) {
        check(url->label == parsed->term && url->display == address);
    } else {
        check(url.error().kind == nolt::UrlErrorKind::InvalidVornName);
    }
    return 0;
}
