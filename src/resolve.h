#pragma once

// What a normalised address denotes, and the one result type the interface
// picks its page from. Resolution itself never fails: an unknown name is a
// "not_found" hit. Term hits and error hits are built by the navigation
// pipeline with the factories below.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.h"
#include "registry_records.h"
#include "term_registry.h"
#include "url.h"

namespace nolt {

enum class BuiltinPage { Home, Site, Registry, Status, Help, Settings, Error };

// "home", "site", "registry", "status", "help", "settings" or "error".
std::string_view to_string(BuiltinPage page);

// Exact, lower-case labels only ("start" and "newtab" are home, "docs" is help...).
std::optional<BuiltinPage> from_label(std::string_view label);

// The compute a label stands for, matched by name without regard to ASCII
// case. Among several, an available public one is preferred, then any
// available one, then any public one, then the first. Points into `computes`.
const PublicCompute* find_compute_for_label(const std::vector<PublicCompute>& computes, std::string_view label);

namespace hit {

struct Builtin {
    BuiltinPage page;
    std::string label;
    bool operator==(const Builtin&) const = default;
};
struct Local {
    std::string label;
    std::string origin;
    bool operator==(const Local&) const = default;
};
// A registry compute; `label` is the address's label, not the compute's own.
struct Nolt {
    std::string label;
    std::string compute_id;
    std::string name;
    std::string node_id;
    std::string image;
    std::string visibility;
    std::string status;
    std::uint32_t free_slots = 0;
    std::uint32_t replicas = 0;
    std::string compute_class;
    std::string backend;
    bool operator==(const Nolt&) const = default;
};
struct Term {
    std::string label;
    std::string query;
    TermHandler handler;
    std::string source;
    std::optional<std::string> description;
    bool needs_prompt;
    bool operator==(const Term&) const = default;
};
struct TermUnregistered {
    std::string label;
    std::string query;
    std::string message;
    bool operator==(const TermUnregistered&) const = default;
};
struct Gateway {
    std::string label;
    std::string url;
    bool operator==(const Gateway&) const = default;
};
struct Legacy {
    std::string url;
    bool operator==(const Legacy&) const = default;
};
struct NotFound {
    std::string label;
    std::string message;
    bool operator==(const NotFound&) const = default;
};
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};

}  // namespace hit

struct ResolveHit {
    using Value = std::variant<hit::Builtin, hit::Local, hit::Nolt, hit::Term, hit::TermUnregistered, hit::Gateway,
                               hit::Legacy, hit::NotFound, hit::Error>;
    Value value;

    // "builtin", "local", "nolt", "term", "term_unregistered", "gateway",
    // "legacy", "not_found" or "error".
    std::string_view kind() const;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    static ResolveHit builtin(BuiltinPage page, std::string label);
    static ResolveHit local(std::string label, std::string origin);
    static ResolveHit nolt(std::string label, const PublicCompute& compute);
    static ResolveHit term(std::string label, std::string query, TermHandler handler, std::string source,
                           std::optional<std::string> description, bool needs_prompt);
    static ResolveHit term_unregistered(std::string label, std::string query, std::string message);
    static ResolveHit gateway(std::string label, std::string url);
    static ResolveHit legacy(std::string url);
    static ResolveHit not_found(std::string label, std::string message);
    static ResolveHit error(std::string message);

    bool operator==(const ResolveHit&) const = default;
};

// `kind` first, then every key of that kind, always written.
Json to_json(const ResolveHit& hit);

// Precedence: web address, built-in page, local name, registry compute,
// gateway, not found. `names` maps labels to origins from the local name map;
// `gateway` is the configured gateway base URL, if any.
ResolveHit resolve(const VornUrl& url, const std::map<std::string, std::string>& names,
                   const std::optional<std::string>& gateway, const std::vector<PublicCompute>& computes);

}  // namespace nolt
