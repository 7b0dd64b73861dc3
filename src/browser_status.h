#pragma once

// Who the browser is and how it is linked to the network, for the status
// page and the footer. Reads the name map, the settings and the environment
// on every call.
#include "json.h"

namespace nolt {

// The nine keys of BrowserStatus, in order, then `gatewaySource`: where
// `gateway` comes from, "environment" (VORN_GATEWAY_URL) or "settings" (the
// saved Gateway setting), null when there is no gateway. Never fails.
Json browser_status();

}  // namespace nolt
