#pragma once

// The bodies of the commands that turn typed text into what the browser
// shows: `navigate`, and the term commands `parse_term`, `detect_term` and
// `list_terms`. Each call loads the name map and fetches the registry anew;
// registry failures are swallowed and the call goes on with no computes.
//
// Each comes in two forms: one that starts its requests through an
// HttpFetch and answers through `done` (exactly once, where the fetch hands
// on its outcomes), and one that waits on the calling thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"
#include "http.h"
#include "names.h"
#include "registry.h"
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

// The computes navigate_with can read for this input: those whose term is
// the input's term or its address's label, and those the address's label
// names. Given only these, it answers exactly as given every compute, so a
// registry of any size costs `navigate` a few records.
ComputeFilter computes_read_by(std::string_view input);

// Loads the name map, fetches the registry snapshot (keeping the computes
// the input can reach) and reads the gateway in force (gateway_in_force),
// then runs the pipeline.
void navigate(std::string input, const HttpFetch& fetch, Then<NavigateResult> done);
NavigateResult navigate(std::string_view input);

// The term registry from the full compute list (only "nolt" when the fetch
// fails), or from those computes of it `keep` picks.
void fetch_term_registry(const HttpFetch& fetch, ComputeFilter keep, Then<TermRegistry> done);
TermRegistry fetch_term_registry();

void parse_term(std::string input, const HttpFetch& fetch, Then<std::optional<TermLookup>> done);
void detect_term(std::string input, const HttpFetch& fetch, Then<std::optional<TermRecord>> done);
void list_terms(const HttpFetch& fetch, Then<std::vector<TermRecord>> done);
std::optional<TermLookup> parse_term(std::string_view input);
std::optional<TermRecord> detect_term(std::string_view input);
std::vector<TermRecord> list_terms();

}  // namespace nolt
