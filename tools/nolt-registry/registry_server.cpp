/*
 * Answers registry requests from a JSON document held in memory and can spoil the answers on
 * purpose. load_data fills a Data, use_synthetic_computes may then swap its computes, and
 * install_routes registers handlers that keep references to the Data, Fault and Shutdown, so all
 * three must outlive the serving. A request meets apply_fault first, which either answers it or
 * leaves it to the matching route. Handlers only read the Data, so they take no lock; Shutdown is
 * the shared state that changes while serving, and it frees requests that a fault is holding.
 */
#include "registry_server.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "registry_records.h"

namespace nolt::sample_registry {
namespace {

constexpr const char* kJsonType = "application/json";

// The whole text must be one finite number: "1.5" passes, "1.5s" leaves a character over, and
// "inf" parses but fails the isfinite test. Empty text and a leading space or "+" are refused by
// from_chars.
std::optional<double> to_number(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Each comparison adds 0 or 1. A compute with another status, or none, counts in the total only,
// so the three counts may sum to less than it.
Json compute_stats_of(const Json& computes) {
    std::size_t available = 0, busy = 0, offline = 0;
    for (const auto& c : computes) {
        const std::string status = c.value("status", "");
        available += status == "available";
        busy += status == "busy";
        offline += status == "offline";
    }
    return Json{{"total", computes.size()}, {"available", available}, {"busy", busy}, {"offline", offline}};
}

Json computes_document(const Data& data, bool available_only) {
    Json list = Json::array();
    // `data` is const, so this lookup can't create the key; it relies on load_data having put
    // "computes" there.
    for (const auto& c : data.snapshot["computes"]) {
        if (!available_only || c.value("status", "") == "available") list.push_back(c);
    }
    Json doc = Json::object();
    doc["registry"] = data.snapshot.value("registry", Json(nullptr));
    doc["computes"] = std::move(list);
    // The stats are copied from the snapshot, so they describe the full list even when only
    // available computes are returned. A missing field becomes null, which keeps the document's
    // keys the same.
    doc["stats"] = data.snapshot.value("computeStats", Json(nullptr));
    doc["availableMs"] = data.snapshot.value("computeAvailableMs", Json(nullptr));
    return doc;
}

void send_json(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), kJsonType);
}

// What a healthy registry answers; faults replace or wrap this.
void serve_registry(const httplib::Request&, httplib::Response& res, const Data& data) {
    send_json(res, 200, data.snapshot);
}

void serve_computes(const httplib::Request& req, httplib::Response& res, const Data& data) {
    // Only the exact value "1" filters; available=true returns the full list.
    const bool available_only = req.has_param("available") && req.get_param_value("available") == "1";
    send_json(res, 200, computes_document(data, available_only));
}

void serve_entity(const httplib::Request& req, httplib::Response& res, const Data& data) {
    if (!req.has_param("realm")) {
        send_json(res, 400, Json{{"error", "missing realm"}});
        return;
    }
    const std::string realm = req.get_param_value("realm");
    const auto it = data.entities.find(realm);
    if (it == data.entities.end()) {
        send_json(res, 404, Json{{"error", "unknown realm"}, {"realm", realm}});
        return;
    }
    send_json(res, 200, *it);
}

// Gives the Cut fault a body to break off. Paths other than the computes one get the snapshot's
// text.
std::string document_for(const httplib::Request& req, const Data& data) {
    if (req.path == "/api/registry/computes") {
        const bool available_only = req.has_param("available") && req.get_param_value("available") == "1";
        return computes_document(data, available_only).dump();
    }
    return data.snapshot.dump();
}

// Applies the fault to one request; Unhandled lets normal routing answer.
httplib::Server::HandlerResponse apply_fault(const httplib::Request& req, httplib::Response& res, const Data& data,
                                             const Fault& fault, Shutdown& shutdown) {
    using HR = httplib::Server::HandlerResponse;
    // A plain text prefix, not a path segment: "/api/registry" also matches
    // "/api/registry/computes".
    if (fault.mode == Fault::Mode::None || !req.path.starts_with(fault.path_prefix)) return HR::Unhandled;
    switch (fault.mode) {
        case Fault::Mode::None: return HR::Unhandled;
        case Fault::Mode::Status:
            res.status = fault.status;
            // HTTP allows no body with 204 or 304.
            if (fault.status != 204 && fault.status != 304) {
                res.set_content(Json{{"error", "injected fault"}, {"status", fault.status}}.dump(), kJsonType);
            }
            return HR::Handled;
        // Holds the server thread for the delay, then lets the normal route answer. A shutdown
        // only shortens the wait, so the result of sleep_for isn't needed.
        case Fault::Mode::Delay: shutdown.sleep_for(fault.delay); return HR::Unhandled;
        case Fault::Mode::Garbage:
            res.status = 200;
            // Status and content type claim success, so a client notices the fault only when it
            // parses the body.
            res.set_content("<!doctype html><title>registry</title><p>Maintenance {\"computes\": [", kJsonType);
            return HR::Handled;
        case Fault::Mode::Endless:
            res.status = 200;
            // httplib calls this again and again until it returns false. The filler is built once
            // and shared by all requests; it holds whole array entries, so the text stays
            // plausible JSON that never closes.
            res.set_chunked_content_provider(kJsonType, [&shutdown](std::size_t offset, httplib::DataSink& sink) {
                static const std::string filler = [] {
                    std::string chunk;
                    while (chunk.size() < 64 * 1024) chunk += R"({"id":"x","pad":"................................"},)";
                    return chunk;
                }();
                // Checked before each chunk; without it an endless reply would keep its thread
                // busy through a shutdown.
                if (shutdown.triggered()) return false;
                // Offset 0 marks the first call, which opens the array; 13 is the byte length of
                // that opening text.
                if (offset == 0 && !sink.write("{\"computes\":[", 13)) return false;
                return sink.write(filler.data(), filler.size());
            });
            return HR::Handled;
        case Fault::Mode::Cut: {
            // The provider runs after this function has returned, so the lambda shares ownership
            // of the text. The full size is announced: for 1000 bytes the client is promised 1000
            // and gets 500.
            auto body = std::make_shared<std::string>(document_for(req, data));
            res.status = 200;
            res.set_content_provider(body->size(), kJsonType,
                                     [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // Half the announced body, then the connection drops.
                                         if (offset == 0) sink.write(body->data(), body->size() / 2);
                                         return false;
                                     });
            return HR::Handled;
        }
    }
    return HR::Unhandled;
}

}  // namespace

// Leaves path_prefix empty for the caller to set. No text stands for Mode::None; that is simply
// the default Fault.
std::expected<Fault, std::string> parse_fault(const std::string& text) {
    Fault fault;
    if (text == "garbage") {
        fault.mode = Fault::Mode::Garbage;
    } else if (text == "endless") {
        fault.mode = Fault::Mode::Endless;
    } else if (text == "cut") {
        fault.mode = Fault::Mode::Cut;
    } else if (text.starts_with("status=")) {
        const std::string code = text.substr(7);
        int value = 0;
        auto [ptr, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
        // The pointer check refuses trailing text such as "404x", and the range leaves out the
        // interim 1xx codes.
        if (ec != std::errc{} || ptr != code.data() + code.size() || value < 200 || value > 599) {
            return std::unexpected("status must be a code from 200 to 599: " + text);
        }
        fault.mode = Fault::Mode::Status;
        fault.status = value;
    } else if (text.starts_with("delay=")) {
        const auto seconds = to_number(text.substr(6));
        if (!seconds || *seconds < 0) return std::unexpected("delay must be a number of seconds: " + text);
        fault.mode = Fault::Mode::Delay;
        // Fractions of a millisecond are dropped: 0.25 gives 250 ms, 0.0004 gives 0.
        fault.delay = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000));
    } else {
        return std::unexpected("unknown fault (status=CODE, delay=SECONDS, garbage, endless, cut): " + text);
    }
    return fault;
}

std::expected<Data, std::string> load_data(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON comes back as a discarded value, tested on the next
    // line.
    Json file = Json::parse(text.str(), nullptr, false);
    if (file.is_discarded() || !file.is_object()) return std::unexpected(path + " is not a JSON object");
    Data data;
    data.snapshot = file.value("snapshot", Json::object());
    data.entities = file.value("entities", Json::object());
    if (!data.snapshot.is_object() || !data.entities.is_object()) {
        return std::unexpected(path + ": \"snapshot\" and \"entities\" must be objects");
    }
    // Only the verdict is used. The JSON itself is kept and served, so fields the decoder doesn't
    // know still reach clients.
    if (auto checked = decode_registry_snapshot(data.snapshot.dump()); !checked) {
        return std::unexpected(path + ": snapshot does not decode: " + checked.error());
    }
    if (!data.snapshot.contains("computes")) data.snapshot["computes"] = Json::array();
    return data;
}

// Values depend on the index alone, so equal counts and nodes give equal data. For i = 6: name
// compute00006, status busy, class cpu, public, 2 replicas and 1 free slot. In every four computes
// two are available, one is busy and one offline.
void use_synthetic_computes(Data& data, std::size_t count) {
    static constexpr const char* kStatuses[] = {"available", "available", "busy", "offline"};
    static constexpr const char* kClasses[] = {"cpu", "gpu", "edge"};
    static constexpr const char* kImages[] = {"vorn/shop:2", "vorn/search-index:1", "ollama/llama3:8b",
                                              "vorn/weather:3"};
    Json nodes = data.snapshot.value("nodes", Json::array());
    Json computes = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "compute%05zu", i);
        Json c = Json::object();
        c["id"] = "cmp-" + std::to_string(i);
        c["name"] = name;
        // Computes are dealt to the snapshot's nodes in turn; the empty test also prevents a
        // modulo by zero.
        c["nodeId"] = nodes.empty() ? std::string("node-1") : nodes[i % nodes.size()].value("id", "node-1");
        c["label"] = std::string("Synthetic compute ") + std::to_string(i);
        c["image"] = kImages[i % 4];
        c["visibility"] = i % 5 == 0 ? "private" : "public";
        c["class"] = kClasses[i % 3];
        c["backend"] = "wasm";
        c["replicas"] = i % 4;
        // Evaluated left to right as (i % 4) / 2, giving 0, 0, 1, 1, which never exceeds the
        // replicas.
        c["freeSlots"] = i % 4 / 2;
        c["status"] = kStatuses[i % 4];
        c["lastSeen"] = "2026-12-14T05:00:00Z";
        computes.push_back(std::move(c));
    }
    // Must precede the move below, which takes the list's contents away.
    data.snapshot["computeStats"] = compute_stats_of(computes);
    data.snapshot["computes"] = std::move(computes);
}

// The flag is set under the mutex so that it can't change between a sleeper's test and its wait,
// which would lose the wake-up. Being atomic, it can still be read by triggered() without the
// lock.
void Shutdown::trigger() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    cv_.notify_all();
}

bool Shutdown::sleep_for(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    // The predicate ignores spurious wake-ups and is tested first, so after a trigger this returns
    // false at once.
    return !cv_.wait_for(lock, d, [this] { return done_.load(); });
}

void install_routes(httplib::Server& server, const Data& data, const Fault& fault, Shutdown& shutdown) {
    // The web interface's browser mode calls the registry from its own origin.
    server.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    // Runs ahead of routing for every path, so a fault with an empty prefix also hits the
    // gateway's pages and OPTIONS requests.
    server.set_pre_routing_handler([&data, &fault, &shutdown](const httplib::Request& req, httplib::Response& res) {
        return apply_fault(req, res, data, fault, shutdown);
    });
    server.Get("/api/registry", [&data](const auto& req, auto& res) { serve_registry(req, res, data); });
    server.Get("/api/registry/computes", [&data](const auto& req, auto& res) { serve_computes(req, res, data); });
    server.Get("/api/registry/entity", [&data](const auto& req, auto& res) { serve_entity(req, res, data); });
    // Answers a browser's preflight request on whatever path it asks about.
    server.Options(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Accept");
    });
}

}  // namespace nolt::sample_registry
