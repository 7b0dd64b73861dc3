#include "badges.h"

#include "http.h"
#include "registry.h"
#include "text.h"
#include "unicode_lower.h"
#include "url.h"

namespace nolt {

namespace {

// Reads the two marks (and the realm's own spelling) while the entity
// document streams past; nothing else of it is kept. Repeated keys count as
// a JSON tree would take them: the last one wins.
class MarksReader : JsonEventTypes {
public:
    explicit MarksReader(RealmMarks marks) : asked_(marks.realm), marks_(std::move(marks)) {}
    RealmMarks take() { return std::move(marks_); }

    bool null() { return scalar(nullptr); }
    bool boolean(bool v) { return scalar(&v); }
    bool number_integer(number_integer_t) { return scalar(nullptr); }
    bool number_unsigned(number_unsigned_t) { return scalar(nullptr); }
    bool number_float(number_float_t, const string_t&) { return scalar(nullptr); }
    bool string(string_t& v) { return scalar(nullptr, &v); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return open(/*is_object=*/true); }
    bool start_array(std::size_t) { return open(/*is_object=*/false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool key(string_t& k) {
        if (depth_ == 1) {
            next_ = k == "badges" ? Next::Badges : Next::Other;
        } else if (depth_ == 2 && in_badges_) {
            next_ = k == "realm"      ? Next::Realm
                    : k == "key"      ? Next::Key
                    : k == "verified" ? Next::Verified
                                      : Next::Other;
        } else {
            next_ = Next::Other;
        }
        return true;
    }

private:
    enum class Next { Other, Badges, Realm, Key, Verified };

    // A value for the pending key; `flag` is set for booleans, `text` for strings.
    bool scalar(const bool* flag, const std::string* text = nullptr) {
        if (next_ == Next::Badges) reset();
        if (next_ == Next::Realm) marks_.realm = text != nullptr ? *text : asked_;
        if (next_ == Next::Key) marks_.key = flag != nullptr && *flag;
        if (next_ == Next::Verified) marks_.verified = flag != nullptr && *flag;
        next_ = Next::Other;
        return true;
    }
    bool scalar(std::nullptr_t) { return scalar(static_cast<const bool*>(nullptr)); }

    bool open(bool is_object) {
        const bool badges_object = depth_ == 1 && next_ == Next::Badges && is_object;
        if (next_ != Next::Other) scalar(nullptr);  // a container is never a usable mark
        if (badges_object) in_badges_ = true;
        ++depth_;
        return true;
    }

    bool close() {
        if (--depth_ == 1) in_badges_ = false;
        return true;
    }

    void reset() {
        marks_.realm = asked_;
        marks_.key = false;
        marks_.verified = false;
    }

    std::string asked_;
    RealmMarks marks_;
    int depth_ = 0;
    bool in_badges_ = false;
    Next next_ = Next::Other;
};

// The marks in an entity document; nothing when the body is not JSON.
std::optional<RealmMarks> read_marks(std::string_view body, RealmMarks asked) {
    MarksReader reader(std::move(asked));
    bool ok = false;
    try {
        ok = Json::sax_parse(body.begin(), body.end(), &reader, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) return std::nullopt;
    return reader.take();
}

}  // namespace

Json to_json(const RealmMarks& marks) {
    Json out = Json::object();
    out["realm"] = marks.realm;
    out["key"] = marks.key;
    out["verified"] = marks.verified;
    return out;
}

void fetch_badges(std::string_view realm, const HttpFetch& fetch, Then<MarksOutcome> done) {
    std::string normalized = unicode_lower(trim(realm));
    if (normalized.size() < 2) return done(std::unexpected(std::string("invalid realm")));

    // The entity document is read as JSON of any shape, so no Accept header
    // goes out.
    HttpGet request{
        .url = registry_base() + "/api/registry/entity?realm=" + percent_encode(normalized, kUriComponentMarks),
        .timeout = kBadgesTimeout,
        .headers = {},
    };
    fetch(std::move(request), [normalized = std::move(normalized), done = std::move(done)](HttpOutcome response) {
        if (!response) return done(std::unexpected(std::move(response.error())));

        RealmMarks marks{.realm = normalized};
        if (response->status < 200 || response->status > 299) return done(std::move(marks));

        auto decoded = read_marks(response->body, std::move(marks));
        std::string().swap(response->body);  // the document is read: nothing of it waits for `done`
        if (!decoded) return done(std::unexpected(std::string("error decoding response body")));
        done(std::move(*decoded));
    });
}

MarksOutcome fetch_badges(std::string_view realm) {
    return run_blocking<MarksOutcome>(
        [&](const HttpFetch& fetch, Then<MarksOutcome> done) { fetch_badges(realm, fetch, std::move(done)); });
}

}  // namespace nolt
