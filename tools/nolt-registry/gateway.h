#pragma once

// The sample gateway: realm content served from a folder on disk, one
// sub-folder per realm label, under the path prefix /gw/. With
// VORN_GATEWAY_URL=http://HOST:PORT/gw a gateway hit for the label L carries
// http://HOST:PORT/gw/L/, which lands on L's index.html.
//
//   GET /gw/                    a page listing the realms
//   GET /gw/L                   301 to /gw/L/
//   GET /gw/L/PATH              the file L/PATH; a folder's index.html
//                               (301 to PATH/ when the slash is missing)
//   GET /gw/L/downloads/FILE    the file, as an attachment
//   GET /gw/L/search?q=WORDS    the realm's pages whose title or text holds WORDS
//   GET /gw/L/broken            500 with an HTML body
//   GET /gw/L/slow-download     8 MiB as the attachment "slow.bin", 64 KiB per 100 ms
//
// Every refusal answers with a small HTML page: 400 for a path that is not
// plainly a path (dot segments, empty segments, an encoded "/" or "\", a NUL,
// a broken escape), 404 for an unknown realm, a missing file, a hidden name
// (".git") and anything whose real location, symbolic links resolved, lies
// outside the realm's folder.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <httplib.h>

namespace nolt::sample_registry {

inline constexpr std::string_view kGatewayRoot = "/gw";

// A request path read as a realm and a path inside it.
struct RealmTarget {
    std::string label;
    // Decoded, "/"-separated, relative; "" is the realm's own index.
    std::string path;
    // The request path ended with "/" (or named the realm itself with "/").
    bool folder = false;
};

enum class TargetRefusal {
    BadPath,     // 400: not plainly a path
    NoRealm,     // 404: no such realm label
    NotFound,    // 404: nothing to serve at this path
    RealmIndex,  // the gateway's own index (/gw/)
    AddSlash,    // 301: the realm itself without its trailing "/"
};

// Reads a raw request path (as sent, before percent-decoding, without the
// query). Fails with BadPath (also for a path outside kGatewayRoot),
// NoRealm for a label other than lower-case letters, digits and inner
// hyphens, RealmIndex for kGatewayRoot + "/", and AddSlash for the root or a
// realm named without its trailing "/".
std::expected<RealmTarget, TargetRefusal> read_realm_target(std::string_view raw_path);

// The regular file a target names under `realms`: symbolic links resolved,
// and still inside the realm's own folder; a folder's index.html. Fails with
// NoRealm, NotFound (also for any hidden name on the way), or AddSlash for a
// folder named without its trailing "/".
std::expected<std::filesystem::path, TargetRefusal> locate_realm_file(const std::filesystem::path& realms,
                                                                      const RealmTarget& target);

// The Content-Type for a file name by its extension (case-insensitive);
// application/octet-stream for any other.
std::string_view content_type_for(std::string_view file_name);

// Installs the /gw routes. `realms` is read at each request; a missing
// folder makes every realm unknown.
void install_gateway_routes(httplib::Server& server, std::filesystem::path realms);

}  // namespace nolt::sample_registry
