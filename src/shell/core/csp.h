#pragma once

// The content-security policy of the served documents. Built once, by the
// build's asset generator, from the configured directives, the registry
// site and the hashes of the entry document's inline scripts.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolt::shell {

struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};

// "{registry-origin}" in a source list stands for this origin.
inline constexpr std::string_view kRegistryOriginPlaceholder = "{registry-origin}";

// "https://host[:port]" of a registry base URL such as
// "https://registry.vorn.network/api"; an error for anything not https.
std::expected<std::string, std::string> registry_origin(std::string_view base_url);

// "'sha256-<base64>'" of each inline <script> (one without a src attribute)
// in the document, in document order.
std::vector<std::string> inline_script_hashes(std::string_view html);

// Directives joined with "; ", sources with " ". Script hashes go to
// script-src when configured, else to default-src, which scripts fall back to.
std::string build_csp(const std::vector<CspDirective>& directives, std::string_view registry,
                      const std::vector<std::string>& script_hashes);

std::string sha256_base64(std::string_view data);

}  // namespace nolt::shell
