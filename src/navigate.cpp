#include "navigate.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "settings.h"
#include "registry.h"
#include "term.h"
#include "text.h"

namespace nolt {

namespace {

// Keeps the list's order and any duplicates, so settling equal names is left to build_registry.
std::vector<std::string> compute_names(const std::vector<PublicCompute>& computes) {
    std::vector<std::string> names;
    names.reserve(computes.size());
    for (const PublicCompute& compute : computes) names.push_back(compute.name);
    return names;
}

// The address of a term request whose canonical text `normalize` refuses
// (a term may hold "_" or end with "-", a vorn name may not).
VornUrl term_request_address(const std::string& term, const std::string& query) {
    // Built in one go: assigning a literal to a member of a default-made
    // record here trips a false -Wrestrict overlap report in g++ 12.
    return VornUrl{
        .scheme = UrlScheme::Vorn,
        .label = term,
        .host = term + ".vorn",
        .path = std::string(1, '/'),
        .query = query.empty() ? std::nullopt : std::optional<std::string>("q=" + query),
        .fragment = std::nullopt,
        .display = display_url(term, query),
    };
}

// The value of the first "q" or "prompt" parameter, as written (not
// decoded): the address keeps the prompt the way it was typed.
std::string prompt_as_written(const std::optional<std::string>& query) {
    // An absent query, a missing parameter and an empty "q=" all give "", which address_path
    // treats as a bare address. For example, "x=1&q=a%20b&prompt=c" skips "x=1" and returns
    // "a%20b"; "prompt" is never reached.
    if (!query) return "";
    std::string_view rest = *query;
    while (true) {
        const std::size_t amp = rest.find('&');
        // For the last parameter amp is npos, and substr then takes all that remains.
        const std::string_view part = rest.substr(0, amp);
        if (const std::size_t eq = part.find('='); eq != std::string_view::npos) {
            // The split is at the first '=', so "q=a=b" gives "a=b"; a lone "q" without '=' is
            // passed over.
            const std::string_view key = part.substr(0, eq);
            if (key == "q" || key == "prompt") return std::string(part.substr(eq + 1));
        }
        // This test must come before the step below: npos + 1 wraps to 0, so nothing would be
        // removed and the loop would never end.
        if (amp == std::string_view::npos) return "";
        rest.remove_prefix(amp + 1);
    }
}

bool takes_term_path(const TermLookup& lk) {
    // Arrow and colon forms count as term requests even when the term is unregistered, so the user
    // gets the unregistered hit instead of an address lookup. Speech needs a query as well, unless
    // the term is registered.
    const TermForm form = lk.parsed.form;
    const bool addressed = lk.registered || form == TermForm::Arrow || form == TermForm::Colon ||
                           (form == TermForm::Speech && !lk.parsed.query.empty());
    // A registered Navigate term without a query goes on to address_path, where its label is
    // resolved like any other address. With a query it stays a term request.
    const bool not_bare_navigation =
        !lk.record || lk.record->handler != TermHandler::Navigate || !lk.parsed.query.empty();
    return addressed && not_bare_navigation;
}

// A registered term without a query that is also a built-in page label:
// the browser's own page wins, so a compute cannot take over "help" or
// "settings". The built-in "nolt" term keeps its search page.
bool builtin_page_shadows(const TermLookup& lk) {
    // Only a query-less request is shadowed; with a query the term is used even if its name is
    // also a page label.
    return lk.parsed.query.empty() && lk.record && lk.record->handler != TermHandler::Nolt &&
           from_label(lk.parsed.term).has_value();
}

// The caller decides needs_prompt, because one record can give both kinds of hit: an address
// carrying a prompt passes false, a bare Shop or Prompt address passes true.
ResolveHit term_hit(const TermRecord& record, std::string query, bool needs_prompt) {
    return ResolveHit::term(record.term, std::move(query), record.handler, record.source, record.description,
                            needs_prompt);
}

// A bare address (no prompt parameter) whose label is also a registered
// term: what the term makes of it, given what resolution found, or nothing
// to keep the resolved hit. A realm-like answer (a local name, a compute, or
// nothing at all) becomes the term's page; a built-in page always stays; a
// gateway realm or an error gives way only to the built-in search term.
struct BareTermAddress {
    // Refers into the registry, so the visitor must not outlive it.
    const TermRecord& record;

    std::optional<ResolveHit> realm() const {
        switch (record.handler) {
            case TermHandler::Nolt: return term_hit(record, "", false);
            case TermHandler::Shop:
            case TermHandler::Prompt: return term_hit(record, "", true);
            case TermHandler::Navigate: return std::nullopt;
        }
        // Reached only if handler holds a value outside the cases above; the resolved hit is then
        // kept.
        return std::nullopt;
    }
    std::optional<ResolveHit> search_only() const {
        if (record.handler == TermHandler::Nolt) return term_hit(record, "", false);
        return std::nullopt;
    }

    // std::visit needs an overload for each alternative of the hit, so adding a new kind of hit
    // means deciding here whether a term may replace it.
    std::optional<ResolveHit> operator()(const hit::Local&) const { return realm(); }
    std::optional<ResolveHit> operator()(const hit::Nolt&) const { return realm(); }
    std::optional<ResolveHit> operator()(const hit::NotFound&) const { return realm(); }
    std::optional<ResolveHit> operator()(const hit::Builtin&) const { return std::nullopt; }
    std::optional<ResolveHit> operator()(const hit::Term&) const { return search_only(); }
    std::optional<ResolveHit> operator()(const hit::TermUnregistered&) const { return search_only(); }
    std::optional<ResolveHit> operator()(const hit::Gateway&) const { return search_only(); }
    std::optional<ResolveHit> operator()(const hit::Legacy&) const { return search_only(); }
    std::optional<ResolveHit> operator()(const hit::Error&) const { return search_only(); }
};

NavigateResult address_path(std::string_view input, const NavigateContext& context, const TermRegistry& registry) {
    auto url = normalize(input);
    // On failure the same message goes into both the hit and the status line, and url stays
    // absent.
    if (!url) {
        std::string message = to_string(url.error());
        return {std::string(input), std::nullopt, ResolveHit::error(message), message};
    }
    const ResolveHit resolved = resolve(*url, context.names, context.gateway, context.computes);
    ResolveHit hit = resolved;

    // Other schemes get end(), so a label in them is not matched against terms.
    const auto entry = url->scheme == UrlScheme::Vorn ? registry.find(url->label) : registry.end();
    if (entry != registry.end()) {
        const TermRecord& record = entry->second;
        // A non-empty prompt overrides whatever resolution found, a built-in page included; only
        // without one does BareTermAddress weigh the resolved hit.
        if (std::string q = prompt_as_written(url->query); !q.empty()) {
            hit = term_hit(record, std::move(q), false);
        } else if (auto term = std::visit(BareTermAddress{record}, resolved.value)) {
            hit = std::move(*term);
        }
    }
    // The error field stays empty even if resolve answered with an error hit; on this path only a
    // normalize failure fills it.
    return {std::string(input), std::move(*url), std::move(hit), std::nullopt};
}

}  // namespace

Json to_json(const NavigateResult& result) {
    Json out = Json::object();
    out["input"] = result.input;
    out["url"] = result.url ? to_json(*result.url) : Json(nullptr);
    out["hit"] = to_json(result.hit);
    out["error"] = or_null(result.error);
    return out;
}

ResolveHit term_hit_from_lookup(const TermLookup& lookup) {
    const std::string& term = lookup.parsed.term;
    const std::string& query = lookup.parsed.query;
    if (!lookup.record) {
        return ResolveHit::term_unregistered(
            term, query, "«" + term + "» is not registered in the term registry — register your names first");
    }
    // An empty query sets needs_prompt whatever the handler, whereas BareTermAddress::realm passes
    // false for Nolt.
    return term_hit(*lookup.record, query, query.empty());
}

NavigateResult navigate_with(std::string_view input, const NavigateContext& context) {
    const TermRegistry registry = build_registry(compute_names(context.computes));
    const auto lk = lookup(input, registry);
    // The null test must come first, since both helpers dereference the lookup.
    if (!lk || !takes_term_path(*lk) || builtin_page_shadows(*lk)) {
        return address_path(input, context, registry);
    }

    const std::string& term = lk->parsed.term;
    const std::string& query = lk->parsed.query;
    const std::string display = display_url(term, query);
    // The address is rebuilt from the parsed term and query, so different spellings of one request
    // share an address. If normalize refuses it, term_request_address fills the fields directly.
    auto url = normalize(display);
    NavigateResult result{std::string(input), url ? std::move(*url) : term_request_address(term, query),
                          term_hit_from_lookup(*lk), std::nullopt};
    // The hit and the address are still returned; this only adds the status text.
    if (!lk->registered) result.error = "term «" + term + "» is not registered";
    return result;
}

// Must cover every compute lookup in navigate_with. A record dropped here looks exactly like a
// compute that does not exist.
ComputeFilter computes_read_by(std::string_view input) {
    // The term registry is read at the parsed term and at the address's
    // label; resolution reads the computes named like the label.
    std::vector<std::string> terms;
    std::optional<std::string> label;
    if (auto parsed = parse_term_input(input)) terms.push_back(std::move(parsed->term));
    if (auto url = normalize(input); url && url->scheme == UrlScheme::Vorn) {
        // The label is copied before the next line moves it out; swapping the two would store a
        // moved-from string.
        terms.push_back(url->label);
        label = std::move(url->label);
    }
    // The filter owns its strings because it may be called after the input view is gone.
    return [terms = std::move(terms), label = std::move(label)](std::string_view name) {
        if (label && iequals_ascii(name, trim(*label))) return true;
        // No terms means the input was neither a term nor a vorn address, so no compute is kept.
        if (terms.empty()) return false;
        const std::string term = normalize_term(name);
        return std::find(terms.begin(), terms.end(), term) != terms.end();
    };
}

void navigate(std::string input, const HttpFetch& fetch, Then<NavigateResult> done) {
    // The local files are read here, on the calling worker: the fetch's
    // continuation may run on the network thread.
    NavigateContext context;
    context.names = load_names();
    if (auto gateway = gateway_in_force()) context.gateway = std::move(gateway->url);
    ComputeFilter keep = computes_read_by(input);
    fetch_registry_computes(fetch, std::move(keep),
                            [input = std::move(input), context = std::move(context), done = std::move(done)](
                                std::expected<std::vector<PublicCompute>, std::string> computes) mutable {
                                if (computes) context.computes = std::move(*computes);
                                done(navigate_with(input, context));
                            });
}

namespace {

ComputeFilter every_compute() {
    return [](std::string_view) { return true; };
}

// Only the computes claiming the term `input` addresses, if any.
ComputeFilter computes_claiming_term_of(std::string_view input) {
    auto parsed = parse_term_input(input);
    if (!parsed) return [](std::string_view) { return false; };
    // The name is normalized before comparing, as the parsed term is the registry's key form.
    return [term = std::move(parsed->term)](std::string_view name) { return normalize_term(name) == term; };
}

}  // namespace

NavigateResult navigate(std::string_view input) {
    return run_blocking<NavigateResult>(
        [&](const HttpFetch& fetch, Then<NavigateResult> done) { navigate(std::string(input), fetch, done); });
}

void fetch_term_registry(const HttpFetch& fetch, ComputeFilter keep, Then<TermRegistry> done) {
    fetch_all_computes(fetch, std::move(keep),
                       [done = std::move(done)](std::expected<std::vector<PublicCompute>, std::string> computes) {
                           // A failed fetch and an empty list give the same registry, so done
                           // cannot tell them apart.
                           done(build_registry(computes ? compute_names(*computes) : std::vector<std::string>{}));
                       });
}

TermRegistry fetch_term_registry() {
    return run_blocking<TermRegistry>(
        [](const HttpFetch& fetch, Then<TermRegistry> done) { fetch_term_registry(fetch, every_compute(), done); });
}

void parse_term(std::string input, const HttpFetch& fetch, Then<std::optional<TermLookup>> done) {
    // Taken from input before the closure moves it.
    ComputeFilter keep = computes_claiming_term_of(input);
    fetch_term_registry(
        fetch, std::move(keep),
        [input = std::move(input), done = std::move(done)](TermRegistry registry) { done(lookup(input, registry)); });
}

void detect_term(std::string input, const HttpFetch& fetch, Then<std::optional<TermRecord>> done) {
    ComputeFilter keep = computes_claiming_term_of(input);
    fetch_term_registry(fetch, std::move(keep),
                        [input = std::move(input), done = std::move(done)](TermRegistry registry) {
                            // Unlike parse_term, this answers only with a registered record;
                            // unparsable input and an unknown term both give nullopt.
                            const auto parsed = parse_term_input(input);
                            if (!parsed) return done(std::nullopt);
                            const auto entry = registry.find(parsed->term);
                            if (entry == registry.end()) return done(std::nullopt);
                            done(entry->second);
                        });
}

void list_terms(const HttpFetch& fetch, Then<std::vector<TermRecord>> done) {
    fetch_term_registry(fetch, every_compute(), [done = std::move(done)](TermRegistry registry) {
        std::vector<TermRecord> records;
        records.reserve(registry.size());
        // The registry arrives by value, so its records can be moved out; the list follows the
        // registry's iteration order.
        for (auto& [term, record] : registry) records.push_back(std::move(record));
        done(std::move(records));
    });
}

std::optional<TermLookup> parse_term(std::string_view input) {
    return run_blocking<std::optional<TermLookup>>([&](const HttpFetch& fetch, Then<std::optional<TermLookup>> done) {
        parse_term(std::string(input), fetch, done);
    });
}

std::optional<TermRecord> detect_term(std::string_view input) {
    return run_blocking<std::optional<TermRecord>>([&](const HttpFetch& fetch, Then<std::optional<TermRecord>> done) {
        detect_term(std::string(input), fetch, done);
    });
}

std::vector<TermRecord> list_terms() {
    return run_blocking<std::vector<TermRecord>>(
        [](const HttpFetch& fetch, Then<std::vector<TermRecord>> done) { list_terms(fetch, done); });
}

}  // namespace nolt
