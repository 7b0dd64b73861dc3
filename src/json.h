#pragma once

// Every record that leaves the backend keeps its keys in declaration order,
// so the whole core speaks ordered JSON.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace nolt {

using Json = nlohmann::ordered_json;

// Records write every key: an absent optional value goes out as null.
template <class T>
Json or_null(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A value already written as compact JSON text (valid UTF-8). Large records
// travel this way, so no JSON tree of a whole document is ever built.
struct JsonText {
    std::string text;
    friend bool operator==(const JsonText&, const JsonText&) = default;
};

}  // namespace nolt
