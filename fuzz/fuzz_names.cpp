// Feeds arbitrary bytes to the names reader. Whatever it accepts must come
// back unchanged through the writer, or set_name would produce a file that
// the next call refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    const auto names = nolt::parse_names(document);
    if (!names) return 0;
    const auto again = nolt::parse_names(nolt::format_names(*names));
    if (!again || *again != *names) std::abort();
    return 0;
}
