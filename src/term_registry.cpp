/*
 * Maps published names to handler records and matches typed input against them. build_registry
 * keys each record by its normalize_term result, and lookup searches with the term from
 * parse_term_input, which went through the same function, so spelling variants meet on one key.
 * The registry is passed in by the caller, and nothing is kept here between calls. The remaining
 * functions turn terms, handlers and results into text or JSON.
 */
#include "term_registry.h"

#include "url.h"

namespace nolt {

namespace {

constexpr std::string_view kBuiltinTerm = "nolt";

}  // namespace

std::string_view to_string(TermHandler handler) {
    switch (handler) {
        case TermHandler::Nolt: return "nolt";
        case TermHandler::Shop: return "shop";
        case TermHandler::Prompt: return "prompt";
        case TermHandler::Navigate: return "navigate";
    }
    return "prompt";
}

// The inverse of to_string above; matching is exact and case-sensitive.
std::optional<TermHandler> term_handler_from_string(std::string_view text) {
    if (text == "nolt") return TermHandler::Nolt;
    if (text == "shop") return TermHandler::Shop;
    if (text == "prompt") return TermHandler::Prompt;
    if (text == "navigate") return TermHandler::Navigate;
    return std::nullopt;
}

TermRegistry build_registry(const std::vector<std::string>& compute_names) {
    TermRegistry registry;
    // Inserted before the published names, so one that normalizes to "nolt" is skipped as a
    // duplicate.
    registry.emplace(std::string(kBuiltinTerm), TermRecord{std::string(kBuiltinTerm), TermHandler::Nolt,
                                                           "Search the public nolt registry", "builtin", std::nullopt});
    for (const auto& name : compute_names) {
        std::string term = normalize_term(name);
        // A name without a single allowed character leaves no key to store.
        if (term.empty()) continue;
        // One search serves both the duplicate test and the insertion hint. "My Garage" and
        // "mygarage" share the key "mygarage", so only the earlier is kept.
        const auto at = registry.lower_bound(term);
        if (at != registry.end() && at->first == term) continue;
        // The record copies the term before the next line moves it into the key.
        TermRecord record{term, TermHandler::Prompt, "Registered on the public nolt", "nolt", std::nullopt};
        registry.emplace_hint(at, std::move(term), std::move(record));
    }
    return registry;
}

// A well-formed request for an unknown term still gives a result, with no record and registered
// false.
std::optional<TermLookup> lookup(std::string_view input, const TermRegistry& registry) {
    std::optional<ParsedTerm> parsed = parse_term_input(input);
    if (!parsed) return std::nullopt;
    TermLookup result{std::move(*parsed), std::nullopt, false};
    // `parsed` has been moved from, so the term is read from the result.
    if (const auto it = registry.find(result.parsed.term); it != registry.end()) {
        result.record = it->second;
        result.registered = true;
    }
    return result;
}

// The term is inserted unchanged and is expected to be normalized already; an empty query leaves
// the address ending at the slash.
std::string display_url(std::string_view term, std::string_view query) {
    std::string url = "vorn://";
    url.append(term).append(".vorn/");
    if (!query.empty()) {
        url.append("?q=");
        url.append(percent_encode(query, kUnreservedMarks));
    }
    return url;
}

Json to_json(const TermRecord& record) {
    Json j = Json::object();
    j["term"] = record.term;
    j["handler"] = std::string(to_string(record.handler));
    j["description"] = or_null(record.description);
    j["source"] = record.source;
    j["origin"] = or_null(record.origin);
    return j;
}

Json to_json(const TermLookup& lookup) {
    Json j = Json::object();
    j["parsed"] = to_json(lookup.parsed);
    // The explicit Json(nullptr) gives both branches one type and keeps the key present as null.
    j["record"] = lookup.record ? to_json(*lookup.record) : Json(nullptr);
    j["registered"] = lookup.registered;
    return j;
}

}  // namespace nolt
