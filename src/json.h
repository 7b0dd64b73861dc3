#pragma once

// Every record that leaves the backend keeps its keys in declaration order,
// so the whole core speaks ordered JSON.
#include <nlohmann/json.hpp>

namespace nolt {
using Json = nlohmann::ordered_json;
}  // namespace nolt
