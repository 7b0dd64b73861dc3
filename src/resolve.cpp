/*
 * Decides where a parsed URL leads and describes the answer as JSON. resolve() tries web scheme,
 * built-in page, local name, published compute and gateway in turn, and the first match ends the
 * search. Each outcome is built by a ResolveHit factory that wraps one hit struct in the variant
 * value. to_json() visits that variant twice, through KindName for the tag and through HitEncoder
 * for the remaining keys.
 */
#include "resolve.h"

#include <array>
#include <utility>

#include "text.h"

namespace nolt {

namespace {

struct LabelPage {
    std::string_view label;
    BuiltinPage page;
};

// Several labels may share a page, so the way back is not exact: "newtab" gives Home, which
// to_string() names "home". The size must match the rows, as a larger one would add blank entries
// that an empty label matches.
constexpr std::array<LabelPage, 17> kBuiltinLabels = {{
    {"home", BuiltinPage::Home},
    {"start", BuiltinPage::Home},
    {"newtab", BuiltinPage::Home},
    {"vorn", BuiltinPage::Site},
    {"www", BuiltinPage::Site},
    {"site", BuiltinPage::Site},
    {"registry", BuiltinPage::Registry},
    {"peers", BuiltinPage::Registry},
    {"computes", BuiltinPage::Registry},
    {"status", BuiltinPage::Status},
    {"about", BuiltinPage::Status},
    {"help", BuiltinPage::Help},
    {"docs", BuiltinPage::Help},
    {"settings", BuiltinPage::Settings},
    {"config", BuiltinPage::Settings},
    {"prefs", BuiltinPage::Settings},
    {"error", BuiltinPage::Error},
}};

// The base may end in any number of slashes: "host//" with "app" gives "host/app/". Only the local
// view is shortened, not the caller's text.
std::string gateway_url(std::string_view base, std::string_view label) {
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string url(base);
    url.append("/").append(label).append("/");
    return url;
}

std::string not_found_message(std::string_view label) {
    std::string message = "Compute \u00AB";
    message.append(label).append("\u00BB not found on the nolt \u2014 try registry.vorn or vorn launch ");
    message.append(label);
    return message;
}

// Writes into the caller's object through the reference, so it must not outlive that object.
// std::visit needs a call that fits each alternative, so a new hit type needs an overload both
// here and in KindName.
struct HitEncoder {
    Json& j;

    void operator()(const hit::Builtin& h) const {
        j["page"] = std::string(to_string(h.page));
        j["label"] = h.label;
    }
    void operator()(const hit::Local& h) const {
        j["label"] = h.label;
        j["origin"] = h.origin;
    }
    void operator()(const hit::Nolt& h) const {
        j["label"] = h.label;
        j["computeId"] = h.compute_id;
        j["name"] = h.name;
        j["nodeId"] = h.node_id;
        j["image"] = h.image;
        j["visibility"] = h.visibility;
        j["status"] = h.status;
        j["freeSlots"] = h.free_slots;
        j["replicas"] = h.replicas;
        j["class"] = h.compute_class;
        j["backend"] = h.backend;
    }
    void operator()(const hit::Term& h) const {
        j["label"] = h.label;
        j["query"] = h.query;
        j["handler"] = std::string(to_string(h.handler));
        j["source"] = h.source;
        j["description"] = or_null(h.description);
        j["needsPrompt"] = h.needs_prompt;
    }
    void operator()(const hit::TermUnregistered& h) const {
        j["label"] = h.label;
        j["query"] = h.query;
        j["message"] = h.message;
    }
    void operator()(const hit::Gateway& h) const {
        j["label"] = h.label;
        j["url"] = h.url;
    }
    void operator()(const hit::Legacy& h) const { j["url"] = h.url; }
    void operator()(const hit::NotFound& h) const {
        j["label"] = h.label;
        j["message"] = h.message;
    }
    void operator()(const hit::Error& h) const { j["message"] = h.message; }
};

struct KindName {
    std::string_view operator()(const hit::Builtin&) const { return "builtin"; }
    std::string_view operator()(const hit::Local&) const { return "local"; }
    std::string_view operator()(const hit::Nolt&) const { return "nolt"; }
    std::string_view operator()(const hit::Term&) const { return "term"; }
    std::string_view operator()(const hit::TermUnregistered&) const { return "term_unregistered"; }
    std::string_view operator()(const hit::Gateway&) const { return "gateway"; }
    std::string_view operator()(const hit::Legacy&) const { return "legacy"; }
    std::string_view operator()(const hit::NotFound&) const { return "not_found"; }
    std::string_view operator()(const hit::Error&) const { return "error"; }
};

}  // namespace

std::string_view to_string(BuiltinPage page) {
    // Without a default case, the compiler can warn when an enumerator is left out; the return
    // after the switch serves only values that match no case.
    switch (page) {
        case BuiltinPage::Home: return "home";
        case BuiltinPage::Site: return "site";
        case BuiltinPage::Registry: return "registry";
        case BuiltinPage::Status: return "status";
        case BuiltinPage::Help: return "help";
        case BuiltinPage::Settings: return "settings";
        case BuiltinPage::Error: return "error";
    }
    return "error";
}

// Compares the label exactly as given, so "Home" finds nothing; unlike find_compute_for_label(),
// it neither trims nor lowers it first.
std::optional<BuiltinPage> from_label(std::string_view label) {
    for (const auto& entry : kBuiltinLabels) {
        if (entry.label == label) return entry.page;
    }
    return std::nullopt;
}

// Returns a pointer into computes, valid only while that vector is neither changed nor destroyed,
// or null when no name matches. Among equal names it prefers available and public, then available,
// then public, then the first found: a private stopped entry, a public stopped one and a private
// available one give the third.
const PublicCompute* find_compute_for_label(const std::vector<PublicCompute>& computes, std::string_view label) {
    const std::string key = ascii_lower(trim(label));
    // Without this, a blank label would match a compute whose name is empty.
    if (key.empty()) return nullptr;

    const PublicCompute* first = nullptr;
    const PublicCompute* available = nullptr;
    const PublicCompute* visible = nullptr;
    for (const auto& compute : computes) {
        if (!iequals_ascii(compute.name, key)) continue;
        const bool is_available = compute.status == "available";
        const bool is_public = compute.visibility == "public";
        if (is_available && is_public) return &compute;
        // Each of these pointers is set once, so list order settles ties within a rank.
        if (!first) first = &compute;
        if (is_available && !available) available = &compute;
        if (is_public && !visible) visible = &compute;
    }
    if (available) return available;
    if (visible) return visible;
    return first;
}

std::string_view ResolveHit::kind() const { return std::visit(KindName{}, value); }

ResolveHit ResolveHit::builtin(BuiltinPage page, std::string label) { return {hit::Builtin{page, std::move(label)}}; }

ResolveHit ResolveHit::local(std::string label, std::string origin) {
    return {hit::Local{std::move(label), std::move(origin)}};
}

// The label is the one asked for; the compute's own label and last_seen are left out. The values
// go in by position and several neighbours are strings, so a swapped pair could compile unnoticed.
ResolveHit ResolveHit::nolt(std::string label, const PublicCompute& compute) {
    return {hit::Nolt{std::move(label), compute.id, compute.name, compute.node_id, compute.image, compute.visibility,
                      compute.status, compute.free_slots, compute.replicas, compute.compute_class, compute.backend}};
}

ResolveHit ResolveHit::term(std::string label, std::string query, TermHandler handler, std::string source,
                            std::optional<std::string> description, bool needs_prompt) {
    return {hit::Term{std::move(label), std::move(query), handler, std::move(source), std::move(description),
                      needs_prompt}};
}

ResolveHit ResolveHit::term_unregistered(std::string label, std::string query, std::string message) {
    return {hit::TermUnregistered{std::move(label), std::move(query), std::move(message)}};
}

ResolveHit ResolveHit::gateway(std::string label, std::string url) {
    return {hit::Gateway{std::move(label), std::move(url)}};
}

ResolveHit ResolveHit::legacy(std::string url) { return {hit::Legacy{std::move(url)}}; }

ResolveHit ResolveHit::not_found(std::string label, std::string message) {
    return {hit::NotFound{std::move(label), std::move(message)}};
}

ResolveHit ResolveHit::error(std::string message) { return {hit::Error{std::move(message)}}; }

// The result is one flat object: no HitEncoder overload writes "kind", so the tag set first
// survives.
Json to_json(const ResolveHit& hit) {
    Json j = Json::object();
    j["kind"] = std::string(hit.kind());
    std::visit(HitEncoder{j}, hit.value);
    return j;
}

// The order of the tests is the precedence. A built-in label wins over the same label in names,
// and that entry wins over a published compute. With a gateway set, a label found nowhere goes to
// it, so not_found is returned only without one.
ResolveHit resolve(const VornUrl& url, const std::map<std::string, std::string>& names,
                   const std::optional<std::string>& gateway, const std::vector<PublicCompute>& computes) {
    // Web URLs leave before their label is looked at, so one labelled "home" does not open a
    // built-in page.
    if (url.scheme == UrlScheme::Http || url.scheme == UrlScheme::Https) return ResolveHit::legacy(url.display);
    if (const auto page = from_label(url.label)) return ResolveHit::builtin(*page, url.label);
    if (const auto it = names.find(url.label); it != names.end()) return ResolveHit::local(url.label, it->second);
    if (const PublicCompute* compute = find_compute_for_label(computes, url.label)) {
        return ResolveHit::nolt(url.label, *compute);
    }
    if (gateway) return ResolveHit::gateway(url.label, gateway_url(*gateway, url.label));
    return ResolveHit::not_found(url.label, not_found_message(url.label));
}

}  // namespace nolt
