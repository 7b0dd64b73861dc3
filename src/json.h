#pragma once

// Every record that leaves the backend keeps its keys in declaration order,
// so the whole core speaks ordered JSON.
#include <nlohmann/json.hpp>

#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace nolt {

using Json = nlohmann::ordered_json;

// Records write every key: an absent optional value goes out as null.
template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The one way the backend reads JSON text: never throws. Fails with the
// reader's message for text that is not JSON, is not UTF-8, or holds a
// number too large for a double ("1e400").
inline std::expected<Json, std::string> parse_json(std::string_view text) noexcept {
    try {
        return Json::parse(text);
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    } catch (...) {
        return std::unexpected(std::string("unreadable JSON"));
    }
}

}  // namespace nolt
