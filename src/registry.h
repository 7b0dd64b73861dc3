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

// The same two documents, with the same requests, failures and completion,
// as the JSON text the commands answer: lists are encoded while the body is
// decoded (see Compact), and the body is freed before the text is put
// together, so no whole document is ever held as records or as a tree.
std::expected<JsonText, std::string> fetch_computes_text(bool available_only);
std::expected<JsonText, std::string> fetch_registry_text();

}  // namespace nolt
