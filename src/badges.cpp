#include "badges.h"

#include "http.h"
#include "registry.h"
#include "text.h"
#include "unicode_lower.h"

namespace nolt {

Json to_json(const RealmMarks& marks) {
    Json out = Json::object();
    out["realm"] = marks.realm;
    out["key"] = marks.key;
    out["verified"] = marks.verified;
    return out;
}

std::string encode_query_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           std::string_view("-_.!~*'()").find(ch) != std::string_view::npos;
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::expected<RealmMarks, std::string> fetch_badges(std::string_view realm) {
    const std::string normalized = unicode_lower(trim(realm));
    if (normalized.size() < 2) return std::unexpected(std::string("invalid realm"));

    // The entity document is read as JSON of any shape, so no Accept header
    // goes out ("Accept:" removes the one libcurl would add on its own).
    auto response = http_get(HttpGet{
        .url = registry_base() + "/api/registry/entity?realm=" + encode_query_value(normalized),
        .timeout = kBadgesTimeout,
        .headers = {"Accept:"},
    });
    if (!response) return std::unexpected(std::move(response.error()));

    RealmMarks marks{.realm = normalized};
    if (response->status < 200 || response->status > 299) return marks;

    auto parsed = parse_json(response->body);
    if (!parsed) return std::unexpected(std::string("error decoding response body"));
    const Json& document = *parsed;
    if (!document.is_object()) return marks;
    const auto badges = document.find("badges");
    if (badges == document.end() || !badges->is_object()) return marks;
    if (auto it = badges->find("realm"); it != badges->end() && it->is_string()) marks.realm = it->get<std::string>();
    if (auto it = badges->find("key"); it != badges->end()) marks.key = it->is_boolean() && it->get<bool>();
    if (auto it = badges->find("verified"); it != badges->end()) {
        marks.verified = it->is_boolean() && it->get<bool>();
    }
    return marks;
}

}  // namespace nolt
