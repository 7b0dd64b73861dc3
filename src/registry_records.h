#pragma once

// The registry's published records, decoded strictly from its JSON bodies
// and encoded back with the same camelCase keys in table order.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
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
    std::optional<Json> stats;  // null counts as absent
    std::vector<PublicCompute> computes;
    std::optional<Json> compute_stats;                   // "computeStats"
    std::optional<std::uint64_t> compute_available_ms;  // "computeAvailableMs"
};

struct ComputesResponse {
    std::optional<std::string> registry;
    std::vector<PublicCompute> computes;
    std::optional<Json> stats;
    std::optional<std::uint64_t> available_ms;  // "availableMs"
};

// Decoding fails the whole document on the first fault at any depth; the
// error text says where, for debugging only.
std::expected<RegistrySnapshot, std::string> decode_registry_snapshot(std::string_view body);
std::expected<ComputesResponse, std::string> decode_computes_response(std::string_view body);

Json encode(const RegistryNode& node);
Json encode(const PublicCompute& compute);
Json encode(const RegistrySnapshot& snapshot);
Json encode(const ComputesResponse& response);

}  // namespace nolt
