#pragma once

// The client of the public registry: where it is, and the two documents it
// publishes. Every fetch reads the environment anew and makes its own
// connection; nothing is cached between calls.
#include <chrono>
#include <expected>
#include <string>

#include "environment.h"
#include "registry_records.h"

namespace nolt {

inline constexpr std::chrono::seconds kRegistryTimeout{12};

// The list at /api/registry/computes (only available ones with `available_only`).
std::expected<ComputesResponse, std::string> fetch_computes(bool available_only);

// The snapshot at /api/registry; when it carries no computes it is completed
// from the full compute list (one more request, whose failure is ignored).
std::expected<RegistrySnapshot, std::string> fetch_registry();

}  // namespace nolt
