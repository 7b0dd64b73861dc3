#pragma once

// Who the browser is and how it is linked to the network, for the status
// page and the footer. Reads the name map and the environment on every call.
#include "json.h"

namespace nolt {

// The nine keys of BrowserStatus, in order. Never fails.
Json browser_status();

}  // namespace nolt
