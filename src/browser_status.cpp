#include "browser_status.h"

#include "environment.h"
#include "defaults.h"
#include "names.h"
#include "registry.h"
#include "settings.h"
#include "text.h"

namespace nolt {

Json browser_status() {
    const NameMap names = load_names();
    const std::optional<GatewayInForce> gateway = gateway_in_force();
    Json status = Json::object();
    status["version"] = kVersion;
    status["product"] = "NOLT";
    status["defaultScheme"] = "vorn";
    status["registryUrl"] = registry_base();
    // A path that is not valid UTF-8 is still shown, with its bad bytes replaced.
    status["namesPath"] = to_valid_utf8(names_file().string());
    status["nameCount"] = names.size();
    status["gateway"] = gateway ? Json(gateway->url) : Json(nullptr);
    status["termsPath"] = "network-only";
    status["termCount"] = 1;
    return status;
}

}  // namespace nolt
