#pragma once

// The bodies of the commands that turn typed text into what the browser
// shows: `navigate`, and the term commands `parse_term`, `detect_term` and
// `list_terms`. Each call loads the name map and fetches the registry anew;
// registry failures are swallowed and the call goes on with no computes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "names.h"
#include "registry_records.h"
#include "resolve.h"
#include "term_registry.h"
#include "url.h"

namespace nolt {

struct NavigateResult {
    std::string input;           // as received, not trimmed
    std::optional<VornUrl> url;  // absent only when the input is not a valid address
    ResolveHit hit;
    std::optional<std::string> error;  // a short text for the status line
};

Json to_json(const NavigateResult& result);

// Everything `navigate` reads from outside, gathered before the pure pipeline runs.
struct NavigateContext {
    NameMap names;
    std::vector<PublicCompute> computes;
    std::optional<std::string> gateway;
};

ResolveHit term_hit_from_lookup(const TermLookup& lookup);

// The pipeline over already-loaded data (pure).
NavigateResult navigate_with(std::string_view input, const NavigateContext& context);

// Loads the name map, fetches the registry snapshot and reads the gateway, then runs the pipeline.
NavigateResult navigate(std::string_view input);

// The term registry from the full compute list (only "nolt" when the fetch fails).
TermRegistry fetch_term_registry();

std::optional<TermLookup> parse_term(std::string_view input);
std::optional<TermRecord> detect_term(std::string_view input);
std::vector<TermRecord> list_terms();

}  // namespace nolt
