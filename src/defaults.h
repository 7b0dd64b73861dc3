#pragma once

#include <string_view>

namespace nolt {

// The registry site used when the environment names none (a build setting).
#ifndef NOLT_DEFAULT_REGISTRY_BASE
#define NOLT_DEFAULT_REGISTRY_BASE "https://registry.vorn.network"
#endif
inline constexpr std::string_view kDefaultRegistryBase = NOLT_DEFAULT_REGISTRY_BASE;

inline constexpr std::string_view kVersion = "0.2.0";

}  // namespace nolt
