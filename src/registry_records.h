#pragma once

// The registry's published records, decoded strictly from its JSON bodies
// (registry_decode.cpp) and encoded back with the same camelCase keys in
// table order (registry_records.cpp). Each record is declared once, by a
// descriptor in registry_fields.h that both the decoder and the encoder read.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.h"

namespace nolt {

struct RegistryNode {
    std::string id;
    std::string label;
    std::string node_class;  // JSON key "class"
    std::string region;
    std::string status;
    std::optional<std::string> role;
    std::optional<double> lat;
    std::optional<double> lng;
};

struct PublicCompute {
    std::string id;
    std::string name;
    std::string node_id;  // "nodeId"
    std::string label;    // "" when missing
    std::string image;
    std::string visibility;
    std::string compute_class;  // "class"
    std::string backend;        // "" when missing
    std::uint32_t replicas = 0;
    std::uint32_t free_slots = 0;  // "freeSlots"
    std::string status;
    std::optional<std::string> last_seen;  // "lastSeen"
};

struct RegistrySnapshot {
    std::optional<std::string> registry;
    std::optional<std::string> phase;
    std::optional<std::string> updated_at;  // "updatedAt"
    std::vector<RegistryNode> peers;
    std::vector<RegistryNode> nodes;
    std::optional<JsonText> stats;  // free-form, kept as its text; null counts as absent
    std::vector<PublicCompute> computes;
    std::optional<JsonText> compute_stats;              // "computeStats"
    std::optional<std::uint64_t> compute_available_ms;  // "computeAvailableMs"
};

struct ComputesResponse {
    std::optional<std::string> registry;
    std::vector<PublicCompute> computes;
    std::optional<JsonText> stats;
    std::optional<std::uint64_t> available_ms;  // "availableMs"
};

// A document decoded with its lists written straight to JSON text: each
// element is a record only while it is checked and encoded. This is what the
// registry commands hand on, so a large list is never held as records.
template <class Document>
struct Compact {
    Document record;  // every list of it stays empty
    // The encoded array of each list key ("[]" when the body had none).
    std::vector<std::pair<std::string_view, std::string>> lists;

    // The encoded array of one list key of Document.
    std::string& list(std::string_view key) {
        for (auto& [k, text] : lists) {
            if (k == key) return text;
        }
        return lists.emplace_back(key, "[]").second;
    }
};

// Decoding fails the whole document on the first fault at any depth; the
// error text says where, for debugging only. Both forms accept and refuse
// exactly the same bodies.
std::expected<RegistrySnapshot, std::string> decode_registry_snapshot(std::string_view body);
std::expected<ComputesResponse, std::string> decode_computes_response(std::string_view body);
std::expected<Compact<RegistrySnapshot>, std::string> decode_compact_snapshot(std::string_view body);
std::expected<Compact<ComputesResponse>, std::string> decode_compact_computes(std::string_view body);

// For callers that read only a few computes of a document: which ones, by name.
using ComputeFilter = std::function<bool(std::string_view name)>;

// The computes of one document that a filter keeps, in document order, and
// how many the document held in all.
struct ComputeSelection {
    std::vector<PublicCompute> kept;
    std::size_t total = 0;
};

enum class RegistryDocument { Snapshot, Computes };

// Reads a body with the decoder above, so it fails on exactly the bodies the
// decoders refuse (the error text says where, for debugging only), but keeps
// nothing of it beyond the computes `keep` picks: the other computes and the
// nodes are checked as they stream past and dropped.
// What `navigate` and the term commands need of a document of tens of
// megabytes is then a few records.
std::expected<ComputeSelection, std::string> select_computes(std::string_view body, RegistryDocument document,
                                                             const ComputeFilter& keep);

// Compact JSON text: every key in table order, absent values as null.
std::string encode(const RegistryNode& node);
std::string encode(const PublicCompute& compute);
std::string encode(const RegistrySnapshot& snapshot);
std::string encode(const ComputesResponse& response);
// The same text as encoding the fully decoded document; consumes the lists.
std::string encode(Compact<RegistrySnapshot>&& snapshot);
std::string encode(Compact<ComputesResponse>&& response);

}  // namespace nolt
