// Feeds arbitrary bytes to both registry decoders. Whatever decodes must
// encode and decode again to the very same encoding; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry_records.h"

namespace {

template <typename Decode>
void round_trip(std::string_view body, Decode decode) {
    auto first = decode(body);
    if (!first) return;
    const std::string once = nolt::encode(*first).dump();
    auto second = decode(once);
    if (!second) std::abort();
    if (nolt::encode(*second).dump() != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    round_trip(body, [](std::string_view b) { return nolt::decode_registry_snapshot(b); });
    round_trip(body, [](std::string_view b) { return nolt::decode_computes_response(b); });
    return 0;
}
