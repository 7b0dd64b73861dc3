#pragma once

// Reading what was typed as a request addressed to a term (a realm name):
// "garage -> cheap tires", "vorn://garage.vorn/?q=cheap+tires",
// "garage: cheap tires", "Hey garage, find me cheap tires", or "garage".
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace nolt {

enum class TermForm { Arrow, Colon, Speech, Bare };

// "arrow", "colon", "speech" or "bare".
std::string_view to_string(TermForm form);

struct ParsedTerm {
    std::string raw;    // the input trimmed, otherwise as typed
    std::string term;   // always passes is_valid_term
    std::string query;  // cleaned by clean_query; may be empty
    TermForm form = TermForm::Bare;
    std::vector<std::string> stripped;  // filler words dropped from the front, lower case

    bool operator==(const ParsedTerm&) const = default;
};

// Words split at white space, keeping their case and punctuation.
std::vector<std::string> tokenize(std::string_view s);

struct FillerStrip {
    std::string rest;                   // the remaining words joined with single spaces
    std::vector<std::string> stripped;  // lower case, in input order
};
// Drops greetings and politeness ("hey", "please", "could you", ...) from the front.
FillerStrip strip_leading_fillers(std::string_view s);

// Drops surrounding quotes, leading request words ("find me a ...") and the
// final sentence marks; what the user asks for keeps its case.
std::string clean_query(std::string_view s);

// Lower case a-z, 0-9, "_" and "-" only, without "vorn://" and ".vorn"; may be empty.
std::string normalize_term(std::string_view s);

// 1 to 63 of a-z, 0-9, "_", "-", beginning with a letter.
bool is_valid_term(std::string_view t);

// Percent and "+" decoding as in query strings; malformed escapes stay as
// typed and bytes that are not UTF-8 become U+FFFD.
std::string urlencoding_decode(std::string_view s);

// Nothing when the input is not a term request, so the caller can try
// reading it as an address instead.
std::optional<ParsedTerm> parse_term_input(std::string_view input);

Json to_json(const ParsedTerm& parsed);

// The fixed word lists behind these readings, for checks that hold other
// copies of them (the interface keeps its own) to the same words.
std::span<const std::string_view> filler_words();
std::span<const std::string_view> lead_words();
std::span<const std::string_view> arrow_separators();  // in priority order

}  // namespace nolt
