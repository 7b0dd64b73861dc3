// The zoom of realm content: each realm's level is remembered in the zoom
// file (see zoom_levels.h), applied to every view of that realm, and each
// change is reported to the interface ("content.zoom" {tab, label, percent}),
// which shows it in the address field.
#include <string>

#include "content.h"
#include "fault.h"
#include "shell.h"
#include "zoom_levels.h"

namespace nolt::shell {

namespace {

void set_zoom(Shell& shell, const std::string& tab, const std::string& label, WebKitWebView* view, int percent) {
    webkit_web_view_set_zoom_level(view, percent / 100.0);
    emit_event(shell, "content.zoom", Json{{"tab", tab}, {"label", label}, {"percent", percent}});
}

}  // namespace

void zoom_new_view(Shell& shell, const std::string& tab, const std::string& label, WebKitWebView* view) {
    const ZoomRead read = load_zoom_levels();
    for (const std::string& why : read.dropped) log_fault("zoom file", why);
    set_zoom(shell, tab, label, view, zoom_percent(read.levels, label));
}

std::expected<Json, std::string> content_zoom(Shell& shell, const Json& args) {
    const auto tab = args.find("tab");
    const auto percent = args.find("percent");
    if (tab == args.end() || !tab->is_string()) return std::unexpected(std::string("content.zoom needs a tab"));
    if (percent == args.end() || !percent->is_number_integer() || percent->get<std::int64_t>() < kMinZoomPercent ||
        percent->get<std::int64_t>() > kMaxZoomPercent) {
        return std::unexpected(std::string("content.zoom needs a percent from 30 to 300"));
    }
    const auto label = content_label(shell, tab->get<std::string>());
    if (!label) return std::unexpected("no content view for tab " + tab->get<std::string>());
    const int level = percent->get<int>();
    // The level holds for this run even when the file cannot keep it.
    if (auto stored = store_zoom_level(*label, level); !stored) log_fault("zoom file", stored.error());
    for (const auto& [id, view] : content_views_of(shell, *label)) set_zoom(shell, id, *label, view, level);
    return Json(nullptr);
}

}  // namespace nolt::shell
