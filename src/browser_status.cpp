#include "browser_status.h"

#include "environment.h"
#include "defaults.h"
#include "names.h"
#include "registry.h"

namespace nolt {

Json browser_status() {
    const NameMap names = load_names();
    const std::optional<std::string> gateway = browser_config();
    Json status = Json::object();
    status["version"] = kVersion;
    status["product"] = "NOLT";
    status["defaultScheme"] = "vorn";
    status["registryUrl"] = registry_base();
    // A path that is not valid UTF-8 is still shown, with its bad bytes replaced.
    status["namesPath"] =
        parse_json(Json(names_file().string()).dump(-1, ' ', false, Json::error_handler_t::replace)).value_or(Json(""));
    status["nameCount"] = names.size();
    status["gateway"] = or_null(gateway);
    status["termsPath"] = "network-only";
    status["termCount"] = 1;
    return status;
}

}  // namespace nolt
