/*
 * Sorts addresses, pointer positions and key presses by who gets them: the realm's view, the
 * interface or the system. The address rules rest on a prefix match that ignores case only in
 * scheme and host, and on a search for dot segments. Navigation verdicts, display addresses and
 * link texts are all built on these two, so a change in either moves all three. Nothing is kept
 * between calls; what matters is the order of the tests inside a function, where the first match
 * decides.
 */
#include "content_policy.h"

#include <algorithm>
#include <array>

#include "policy.h"
#include "text.h"

namespace nolt::shell {

namespace {

// Folds ASCII letters only, whatever the locale; the bytes of a UTF-8 sequence pass through
// unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequal(text.substr(0, prefix.size()), prefix);
}

// The length of "scheme://authority" in `url`, or 0 when it has none.
std::size_t origin_length(std::string_view url) {
    const auto marker = url.find("://");
    if (marker == std::string_view::npos || marker == 0) return 0;
    const auto path = url.find_first_of("/?#", marker + 3);
    return path == std::string_view::npos ? url.size() : path;
}

// Scheme and host without regard to case, the rest exactly.
bool starts_with_url(std::string_view url, std::string_view prefix) {
    const std::size_t origin = origin_length(prefix);
    if (origin == 0 || url.size() < prefix.size() || origin_length(url) < origin) return false;
    return iequal(url.substr(0, origin), prefix.substr(0, origin)) &&
           url.substr(origin, prefix.size() - origin) == prefix.substr(origin);
}

// A "." or ".." path segment, written plainly or percent-encoded.
bool has_dot_segment(std::string_view url) {
    const std::size_t origin = origin_length(url);
    std::string_view path = url.substr(origin);
    // Dots in a query or fragment are plain data that no engine resolves, so both are cut off
    // first.
    path = path.substr(0, path.find_first_of("?#"));
    std::size_t start = 0;
    while (start <= path.size()) {
        // For the last segment find answers npos, which min turns into the path's end; start then
        // becomes size + 1 and the loop stops.
        const auto end = std::min(path.find('/', start), path.size());
        std::string segment;
        const std::string_view raw = path.substr(start, end - start);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Three characters become one dot, two skipped here and one by the loop, so ".%2E"
            // reads as "..". One level is decoded: "%252e" stays as it is.
            if (raw[i] == '%' && istarts_with(raw.substr(i), "%2e")) {
                segment += '.';
                i += 2;
            } else {
                segment += raw[i];
            }
        }
        if (segment == "." || segment == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string_view scheme_of(std::string_view uri) {
    const auto colon = uri.find(':');
    return colon == std::string_view::npos ? std::string_view{} : uri.substr(0, colon);
}

// The realm of the gateway that `uri` names: "<gateway><label>/…".
std::optional<ContentDecision> gateway_realm(std::string_view uri, std::string_view gateway) {
    if (gateway.empty() || !gateway.ends_with('/') || !starts_with_url(uri, gateway) || has_dot_segment(uri)) {
        return std::nullopt;
    }
    const std::string_view rest = uri.substr(gateway.size());
    const auto end = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view label = rest.substr(0, end);
    if (!is_storage_label(label)) return std::nullopt;
    ContentDecision decision{ContentVerdict::OpenRealm};
    decision.label = std::string(label);
    // "<gateway><label>" alone is that realm's first page.
    decision.url = end == rest.size() ? std::string(uri) + "/" : std::string(uri);
    return decision;
}

}  // namespace

bool is_within_base(std::string_view url, std::string_view base) {
    if (!base.ends_with('/') || origin_length(base) == 0 || has_dot_segment(url)) return false;
    if (starts_with_url(url, base)) return true;
    const std::string_view bare = base.substr(0, base.size() - 1);
    // "http://host" for the base "http://host/" and "…/gw/lab" for "…/gw/lab/".
    return url.size() == bare.size() && starts_with_url(std::string(url) + "/", base);
}

std::optional<std::string> display_address(std::string_view url, std::string_view base, std::string_view label) {
    if (!is_within_base(url, base)) return std::nullopt;
    std::string display = "vorn://" + std::string(label) + ".vorn/";
    if (url.size() > base.size()) display += url.substr(base.size());
    return display;
}

bool interface_takes_point(double x, double y, const PageArea& area, bool content_shown, bool overlay_open) {
    if (!content_shown || overlay_open) return true;
    // An area of zero width or height holds no point, so the interface keeps the pointer
    // everywhere.
    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
    return !inside;
}

bool layer_steps_aside(double x, double y, bool overlay_open, bool modal, const std::vector<PageArea>& rects) {
    if (!overlay_open) return false;
    if (modal) return true;
    return std::ranges::any_of(
        rects, [&](const PageArea& r) { return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height; });
}

ContentDecision decide_content_navigation(const ContentNavigation& request) {
    const std::string_view uri = request.uri;
    // A subframe asking for a new window skips this branch and is judged by the main frame's
    // rules, because the page would not load inside that frame.
    if (!request.main_frame && !request.new_window) {
        static constexpr std::array<std::string_view, 2> kFrameSchemes{"http", "https"};
        const bool web =
            std::ranges::any_of(kFrameSchemes, [&](std::string_view s) { return iequal(scheme_of(uri), s); });
        // Compared whole, so "about:blank" with anything after it is refused.
        const bool blank = iequal(uri, "about:blank") || iequal(uri, "about:srcdoc");
        return {web || blank ? ContentVerdict::Stay : ContentVerdict::Refuse};
    }
    if (is_within_base(uri, request.base)) {
        if (!request.new_window) return {ContentVerdict::Stay};
        ContentDecision decision{ContentVerdict::NewTab};
        decision.url = std::string(uri);
        return decision;
    }
    // Nothing but the realm's own pages follows a redirect: the server's
    // choice is no user's.
    if (request.redirect) return {ContentVerdict::Refuse};
    // The link is passed on unparsed in input; label and url stay empty, which tells it apart from
    // a gateway realm.
    if (istarts_with(uri, "vorn:")) {
        ContentDecision decision{ContentVerdict::OpenRealm};
        decision.input = std::string(uri);
        return decision;
    }
    // Has to precede the next test, which refuses whatever else starts with the gateway.
    // new_window is not looked at, so a "_blank" link to another realm also answers OpenRealm.
    if (auto realm = gateway_realm(uri, request.gateway)) return std::move(*realm);
    // The gateway's other addresses are no realm this browser can show.
    if (!request.gateway.empty() && starts_with_url(uri, request.gateway)) return {ContentVerdict::Refuse};
    if (is_external_scheme(uri) && request.user_click) return {ContentVerdict::External};
    return {ContentVerdict::Refuse};
}

std::string link_destination(std::string_view link, std::string_view base, std::string_view label,
                             std::string_view gateway) {
    if (auto shown = display_address(link, base, label)) return std::move(*shown);
    if (const auto realm = gateway_realm(link, gateway)) {
        const std::string realm_base = std::string(gateway) + realm->label + "/";
        if (auto shown = display_address(realm->url, realm_base, realm->label)) return std::move(*shown);
    }
    return std::string(link);
}

LinkOpening link_opening(unsigned mouse_button, bool ctrl, bool shift) {
    // Shift alone still answers Here; it only chooses between the two kinds of tab.
    if (mouse_button != 2 && !ctrl) return LinkOpening::Here;
    return shift ? LinkOpening::NewTab : LinkOpening::BackgroundTab;
}

std::optional<TypedKey> chrome_shortcut(std::string_view keyval_name, char32_t character, bool ctrl, bool shift,
                                        bool alt) {
    // Settled by name before dom_key, whose table has no entry for them, and accepted with any
    // modifiers.
    if (keyval_name == "F5" || keyval_name == "F3" || keyval_name == "F6") {
        return TypedKey{std::string(keyval_name), ctrl, shift, alt};
    }
    auto key = dom_key(keyval_name, character);
    if (!key) return std::nullopt;
    // Lowercased for the comparisons only: Ctrl+Shift+T arrives as "T", matches "t" and is
    // answered as "T".
    std::string name = key->size() == 1 ? std::string(1, lower((*key)[0])) : *key;
    if (alt && !ctrl && (name == "ArrowLeft" || name == "ArrowRight" || name == "d")) {
        return TypedKey{*key, ctrl, shift, alt};
    }
    // Ctrl and Alt held together match neither the test above nor the ones below, so the page
    // keeps that key.
    if (!ctrl || alt) return std::nullopt;
    static constexpr std::array<std::string_view, 13> kCtrlKeys{"l",      "t",        "w", "r", "q", "f", "Tab",
                                                                "PageUp", "PageDown", "+", "=", "-", "0"};
    const bool digit = name.size() == 1 && name[0] >= '1' && name[0] <= '9';
    if (!digit && std::ranges::find(kCtrlKeys, name) == kCtrlKeys.end()) return std::nullopt;
    return TypedKey{*key, ctrl, shift, alt};
}

}  // namespace nolt::shell
