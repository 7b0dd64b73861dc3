#pragma once

// A realm's security marks on the registry, reduced to two booleans.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "http.h"
#include "json.h"

namespace nolt {

inline constexpr std::chrono::seconds kBadgesTimeout{8};

struct RealmMarks {
    std::string realm;
    bool key = false;
    bool verified = false;
};

Json to_json(const RealmMarks& marks);

using MarksOutcome = std::expected<RealmMarks, std::string>;

// The realm is trimmed and lower-cased (full Unicode); under 2 bytes it is
// "invalid realm" without a request (`done` then runs before this returns).
// A non-2xx answer is not an error: it gives the realm with both marks
// false. `done` runs exactly once, where `fetch` hands on its outcome.
void fetch_badges(std::string_view realm, const HttpFetch& fetch, Then<MarksOutcome> done);
// The same, waiting on the calling thread.
MarksOutcome fetch_badges(std::string_view realm);

}  // namespace nolt
