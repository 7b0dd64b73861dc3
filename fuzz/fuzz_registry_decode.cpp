// Feeds arbitrary bytes to both registry decoders, in both forms. Whatever
// decodes must encode and decode again to the very same encoding, the
// compact form must accept exactly the same bodies and write the same text,
// and nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry_records.h"

namespace {

template <typename Decode, typename DecodeCompact>
void round_trip(std::string_view body, Decode decode, DecodeCompact decode_compact) {
    auto first = decode(body);
    auto compact = decode_compact(body);
    if (first.has_value() != compact.has_value()) std::abort();
    if (!first) return;
    const std::string once = nolt::encode(*first);
    if (nolt::encode(std::move(*compact)) != once) std::abort();
    auto second = decode(once);
    if (!second) std::abort();
    if (nolt::encode(*second) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    round_trip(
        body, [](std::string_view b) { return nolt::decode_registry_snapshot(b); },
        [](std::string_view b) { return nolt::decode_compact_snapshot(b); });
    round_trip(
        body, [](std::string_view b) { return nolt::decode_computes_response(b); },
        [](std::string_view b) { return nolt::decode_compact_computes(b); });
    return 0;
}
