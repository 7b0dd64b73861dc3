#include "registry.h"

#include <optional>
#include <type_traits>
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

std::string computes_url(bool available_only) {
    return registry_base() + (available_only ? "/api/registry/computes?available=1" : "/api/registry/computes");
}

// GETs and decodes one document; the body is released when this returns.
template <class Decode>
auto fetch_document(const std::string& url, std::string_view what, Decode decode)
    -> std::expected<typename std::invoke_result_t<Decode, std::string_view>::value_type, std::string> {
    auto body = get_document(url, what);
    if (!body) return std::unexpected(std::move(body.error()));
    auto decoded = decode(*body);
    if (!decoded) return std::unexpected(std::string(kDecodeError));
    return std::move(*decoded);
}

}  // namespace

std::expected<ComputesResponse, std::string> fetch_computes(bool available_only) {
    return fetch_document(computes_url(available_only), "computes", decode_computes_response);
}

std::expected<RegistrySnapshot, std::string> fetch_registry() {
    auto snapshot = fetch_document(registry_base() + "/api/registry", "registry", decode_registry_snapshot);
    if (snapshot && snapshot->computes.empty()) {
        if (auto list = fetch_computes(false)) {
            snapshot->computes = std::move(list->computes);
            snapshot->compute_stats = std::move(list->stats);
            snapshot->compute_available_ms = list->available_ms;
        }
    }
    return snapshot;
}

std::expected<JsonText, std::string> fetch_computes_text(bool available_only) {
    auto response = fetch_document(computes_url(available_only), "computes", decode_compact_computes);
    if (!response) return std::unexpected(std::move(response.error()));
    return JsonText{encode(std::move(*response))};
}

std::expected<JsonText, std::string> fetch_registry_text() {
    auto snapshot = fetch_document(registry_base() + "/api/registry", "registry", decode_compact_snapshot);
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    if (snapshot->list("computes") == "[]") {
        if (auto list = fetch_document(computes_url(false), "computes", decode_compact_computes)) {
            snapshot->list("computes") = std::move(list->list("computes"));
            snapshot->record.compute_stats = std::move(list->record.stats);
            snapshot->record.compute_available_ms = list->record.available_ms;
        }
    }
    return JsonText{encode(std::move(*snapshot))};
}

}  // namespace nolt
