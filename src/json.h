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

// Deepest nesting parse_json takes. Records keep their keys in order in a
// vector, which copies (recursively) what it holds when it grows, so a
// document nested without bound could exhaust any thread's stack.
inline constexpr int kMaxJsonDepth = 512;

// The one way the backend reads JSON text: never throws. Fails with the
// reader's message for text that is not JSON, is not UTF-8, holds a number
// too large for a double ("1e400") or nests deeper than kMaxJsonDepth.
inline std::expected<Json, std::string> parse_json(std::string_view text) noexcept {
    struct TooDeep {};
    try {
        // `depth` counts the containers around the one being opened.
        return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
            const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
            if (opens && depth >= kMaxJsonDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        return std::unexpected("nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    } catch (...) {
        return std::unexpected(std::string("unreadable JSON"));
    }
}

// The value types of the events Json::sax_parse reports: a reader that
// streams a document derives from this and defines the event functions.
struct JsonEventTypes {
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;
};

// A value already written as compact JSON text (valid UTF-8). Large records
// travel this way, so no JSON tree of a whole document is ever built.
struct JsonText {
    std::string text;
    friend bool operator==(const JsonText&, const JsonText&) = default;
};

}  // namespace nolt
