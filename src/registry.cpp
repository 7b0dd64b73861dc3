#include "registry.h"

#include <optional>
#include <utility>

#include "environment.h"
#include "http.h"

namespace nolt {
namespace {

constexpr std::string_view kDecodeError = "error decoding response body";

// GET with the registry's headers; non-2xx statuses become "<what> HTTP <status>".
std::expected<std::string, std::string> get_document(const std::string& url, std::string_view what) {
    auto response = http_get(HttpGet{
        .url = url,
        .timeout = kRegistryTimeout,
        .headers = {"Accept: application/json"},
    });
    if (!response) return std::unexpected(std::move(response.error()));
    if (response->status < 200 || response->status > 299) {
        return std::unexpected(std::string(what) + " HTTP " + status_text(response->status));
    }
    return std::move(response->body);
}

}  // namespace

std::expected<ComputesResponse, std::string> fetch_computes(bool available_only) {
    const std::string url =
        registry_base() + (available_only ? "/api/registry/computes?available=1" : "/api/registry/computes");
    auto body = get_document(url, "computes");
    if (!body) return std::unexpected(std::move(body.error()));
    auto decoded = decode_computes_response(*body);
    if (!decoded) return std::unexpected(std::string(kDecodeError));
    return std::move(*decoded);
}

std::expected<RegistrySnapshot, std::string> fetch_registry() {
    auto body = get_document(registry_base() + "/api/registry", "registry");
    if (!body) return std::unexpected(std::move(body.error()));
    auto snapshot = decode_registry_snapshot(*body);
    if (!snapshot) return std::unexpected(std::string(kDecodeError));
    body->clear();
    body->shrink_to_fit();

    if (snapshot->computes.empty()) {
        if (auto list = fetch_computes(false)) {
            snapshot->computes = std::move(list->computes);
            snapshot->compute_stats = std::move(list->stats);
            snapshot->compute_available_ms = list->available_ms;
        }
    }
    return std::move(*snapshot);
}

}  // namespace nolt
