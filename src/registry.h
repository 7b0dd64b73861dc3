#pragma once

// The client of the public registry: where it is, and the two documents it
// publishes. Every fetch reads the environment anew and makes its own
// connection; nothing is cached between calls.
//
// Each fetch comes in two forms. The continuation form starts its requests
// through an HttpFetch and returns at once; `done` runs exactly once, where
// the fetch hands on its outcomes (a worker of the pool for the command
// handler). The plain form waits on the calling thread.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "environment.h"
#include "http.h"
#include "registry_records.h"

namespace nolt {

inline constexpr std::chrono::seconds kRegistryTimeout{12};

using ComputesOutcome = std::expected<ComputesResponse, std::string>;
using SnapshotOutcome = std::expected<RegistrySnapshot, std::string>;
using DocumentText = std::expected<JsonText, std::string>;

// The list at /api/registry/computes (only available ones with `available_only`).
void fetch_computes(bool available_only, const HttpFetch& fetch, Then<ComputesOutcome> done);
ComputesOutcome fetch_computes(bool available_only);

// The snapshot at /api/registry; when it carries no computes it is completed
// from the full compute list (one more request, whose failure is ignored).
void fetch_registry(const HttpFetch& fetch, Then<SnapshotOutcome> done);
SnapshotOutcome fetch_registry();

// The same two documents, with the same requests, failures and completion,
// as the JSON text the commands answer: lists are encoded while the body is
// decoded (see Compact), and the body is freed before the text is put
// together, so no whole document is ever held as records or as a tree.
void fetch_computes_text(bool available_only, const HttpFetch& fetch, Then<DocumentText> done);
void fetch_registry_text(const HttpFetch& fetch, Then<DocumentText> done);
DocumentText fetch_computes_text(bool available_only);
DocumentText fetch_registry_text();

// fetch_registry, with its requests, failures and completion (decided on the
// whole compute count), answering only the computes `keep` picks.
void fetch_registry_computes(const HttpFetch& fetch, ComputeFilter keep,
                             Then<std::expected<std::vector<PublicCompute>, std::string>> done);
// fetch_computes(false), answering only the computes `keep` picks.
void fetch_all_computes(const HttpFetch& fetch, ComputeFilter keep,
                        Then<std::expected<std::vector<PublicCompute>, std::string>> done);

}  // namespace nolt
