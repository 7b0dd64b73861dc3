#pragma once

#include <string_view>

namespace nolt {

// The registry site used when the environment names none (a build setting).
#ifndef NOLT_DEFAULT_REGISTRY_BASE
#define NOLT_DEFAULT_REGISTRY_BASE "https://registry.vorn.network"
#endif
inline constexpr std::string_view kDefaultRegistryBase = NOLT_DEFAULT_REGISTRY_BASE;

// The product version, from the project's version in CMakeLists.txt.
#ifndef NOLT_VERSION
#error "NOLT_VERSION is set by the build (CMakeLists.txt)"
#endif
inline constexpr std::string_view kVersion = NOLT_VERSION;

}  // namespace nolt
