// A realm page's icon, for its tab. The engine decodes the page's own
// bytes; what the interface gets is a PNG encoded here from the decoded
// image, so the interface never reads a realm's bytes.
#include <string>

#include "content.h"

namespace nolt::shell {

namespace {

// Past this an icon is no tab icon: the tab shows none.
constexpr gsize kMaxIconBytes = 64 * 1024;

}  // namespace

std::optional<std::string> icon_data_url(GdkTexture* icon) {
    if (icon == nullptr) return std::nullopt;
    GBytes* png = gdk_texture_save_to_png_bytes(icon);
    if (png == nullptr) return std::nullopt;
    gsize size = 0;
    const auto* bytes = static_cast<const guchar*>(g_bytes_get_data(png, &size));
    std::optional<std::string> url;
    if (size > 0 && size <= kMaxIconBytes) {
        gchar* text = g_base64_encode(bytes, size);
        url = std::string("data:image/png;base64,") + text;
        g_free(text);
    }
    g_bytes_unref(png);
    return url;
}

}  // namespace nolt::shell
