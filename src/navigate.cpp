#include "navigate.h"

#include "commands.h"
#include "registry.h"
#include "term.h"

namespace nolt {

namespace {

std::vector<std::string> compute_names(const std::vector<PublicCompute>& computes) {
    std::vector<std::string> names;
    names.reserve(computes.size());
    for (const PublicCompute& compute : computes) names.push_back(compute.name);
    return names;
}

// The address of a term request whose canonical text `normalize` refuses
// (a term may hold "_" or end with "-", a vorn name may not).
VornUrl term_request_address(const std::string& term, const std::string& query) {
    VornUrl url;
    url.scheme = UrlScheme::Vorn;
    url.label = term;
    url.host = term + ".vorn";
    url.path = "/";
    if (!query.empty()) url.query = "q=" + query;
    url.display = display_url(term, query);
    return url;
}

// The value of the first "q" or "prompt" parameter, as written (not decoded).
std::string prompt_parameter(const std::optional<std::string>& query) {
    if (!query) return "";
    std::string_view rest = *query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view part = rest.substr(0, amp);
        if (const std::size_t eq = part.find('='); eq != std::string_view::npos) {
            const std::string_view key = part.substr(0, eq);
            if (key == "q" || key == "prompt") return std::string(part.substr(eq + 1));
        }
        if (amp == std::string_view::npos) return "";
        rest.remove_prefix(amp + 1);
    }
}

bool takes_term_path(const TermLookup& lk) {
    const TermForm form = lk.parsed.form;
    const bool addressed = lk.registered || form == TermForm::Arrow || form == TermForm::Colon ||
                           (form == TermForm::Speech && !lk.parsed.query.empty());
    const bool not_bare_navigation =
        !lk.record || lk.record->handler != TermHandler::Navigate || !lk.parsed.query.empty();
    return addressed && not_bare_navigation;
}

// A registered term without a query that is also a built-in page label:
// the browser's own page wins, so a compute cannot take over "help" or
// "settings". The built-in "nolt" term keeps its search page.
bool builtin_page_shadows(const TermLookup& lk) {
    return lk.parsed.query.empty() && lk.record && lk.record->handler != TermHandler::Nolt &&
           from_label(lk.parsed.term).has_value();
}

ResolveHit term_hit(const TermRecord& record, std::string query, bool needs_prompt) {
    return ResolveHit::term(record.term, std::move(query), record.handler, record.source,
                            record.description, needs_prompt);
}

NavigateResult address_path(std::string_view input, const NavigateContext& context,
                            const TermRegistry& registry) {
    auto url = normalize(input);
    if (!url) {
        std::string message = to_string(url.error());
        return {std::string(input), std::nullopt, ResolveHit::error(message), message};
    }
    const ResolveHit resolved = resolve(*url, context.names, context.gateway, context.computes);
    ResolveHit hit = resolved;

    const auto entry = url->scheme == UrlScheme::Vorn ? registry.find(url->label) : registry.end();
    if (entry != registry.end()) {
        const TermRecord& record = entry->second;
        std::string q = prompt_parameter(url->query);
        const std::string_view kind = resolved.kind();
        if (!q.empty()) {
            hit = term_hit(record, std::move(q), false);
        } else if (kind == "local" || kind == "nolt" || kind == "not_found") {
            switch (record.handler) {
                case TermHandler::Nolt: hit = term_hit(record, "", false); break;
                case TermHandler::Shop:
                case TermHandler::Prompt: hit = term_hit(record, "", true); break;
                case TermHandler::Navigate: break;
            }
        } else if (kind != "builtin" && record.handler == TermHandler::Nolt) {
            hit = term_hit(record, "", false);
        }
    }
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
    return term_hit(*lookup.record, query, query.empty());
}

NavigateResult navigate_with(std::string_view input, const NavigateContext& context) {
    const TermRegistry registry = build_registry(compute_names(context.computes));
    const auto lk = lookup(input, registry);
    if (!lk || !takes_term_path(*lk) || builtin_page_shadows(*lk)) {
        return address_path(input, context, registry);
    }

    const std::string& term = lk->parsed.term;
    const std::string& query = lk->parsed.query;
    const std::string display = display_url(term, query);
    auto url = normalize(display);
    NavigateResult result{std::string(input),
                          url ? std::move(*url) : term_request_address(term, query),
                          term_hit_from_lookup(*lk), std::nullopt};
    if (!lk->registered) result.error = "term «" + term + "» is not registered";
    return result;
}

NavigateResult navigate(std::string_view input) {
    NavigateContext context;
    context.names = load_names();
    if (auto snapshot = fetch_registry()) context.computes = std::move(snapshot->computes);
    context.gateway = browser_config();
    return navigate_with(input, context);
}

TermRegistry fetch_term_registry() {
    auto response = fetch_computes(false);
    return build_registry(response ? compute_names(response->computes) : std::vector<std::string>{});
}

std::optional<TermLookup> parse_term(std::string_view input) {
    return lookup(input, fetch_term_registry());
}

std::optional<TermRecord> detect_term(std::string_view input) {
    const TermRegistry registry = fetch_term_registry();
    const auto parsed = parse_term_input(input);
    if (!parsed) return std::nullopt;
    const auto entry = registry.find(parsed->term);
    if (entry == registry.end()) return std::nullopt;
    return entry->second;
}

std::vector<TermRecord> list_terms() {
    std::vector<TermRecord> records;
    for (auto& [term, record] : fetch_term_registry()) records.push_back(record);
    return records;
}

}  // namespace nolt
