#pragma once

// Full Unicode lower-casing (not the ASCII-only folding of the address
// rules): special cases such as U+0130 and the word-final capital sigma.
#include <string>
#include <string_view>

namespace nolt {

// Bytes that are not well-formed UTF-8 are copied unchanged.
std::string unicode_lower(std::string_view s);

}  // namespace nolt
