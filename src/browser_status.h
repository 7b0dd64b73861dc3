#pragma once

// Who the browser is and how it is linked to the network, for the status
// page and the footer. Reads the name map, the settings and the environment
// on every call.
#include "json.h"

namespace nolt {

// The nine keys of BrowserStatus, in order; `gateway` is the one in force
// (VORN_GATEWAY_URL, else the saved Gateway setting; get_settings says
// which). Never fails.
Json browser_status();

}  // namespace nolt
