#pragma once

// The terms this browser recognises: the built-in "nolt" (registry search)
// and one per compute published on the public registry. Built anew for each
// command from the fetched compute names and dropped when it returns.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "term.h"

namespace nolt {

enum class TermHandler { Nolt, Shop, Prompt, Navigate };

// "nolt", "shop", "prompt" or "navigate".
std::string_view to_string(TermHandler handler);
std::optional<TermHandler> term_handler_from_string(std::string_view text);

struct TermRecord {
    std::string term;  // as produced by normalize_term; also the registry key
    TermHandler handler = TermHandler::Prompt;
    std::optional<std::string> description;
    std::string source;                 // "builtin" or "nolt"
    std::optional<std::string> origin;  // never set by the registry itself

    bool operator==(const TermRecord&) const = default;
};

// Ascending byte order of the term.
using TermRegistry = std::map<std::string, TermRecord>;

struct TermLookup {
    ParsedTerm parsed;
    std::optional<TermRecord> record;
    bool registered = false;  // exactly when record is present
};

// The first compute to claim a term keeps it, and "nolt" is always the
// built-in. Names are not held to is_valid_term, so a term the parser can
// never produce ("1st-garage") is still listed.
TermRegistry build_registry(const std::vector<std::string>& compute_names);

// Nothing when the input is not a term request at all.
std::optional<TermLookup> lookup(std::string_view input, const TermRegistry& registry);

// The vorn address of a term request, with the query percent-encoded.
std::string display_url(std::string_view term, std::string_view query);

Json to_json(const TermRecord& record);
Json to_json(const TermLookup& lookup);

}  // namespace nolt
