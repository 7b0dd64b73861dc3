/*
 * Runs fetch_badges against local servers and checks the request it sends, the realms it refuses
 * and the marks it reads from an answer. Each test points VORN_REGISTRY_URL at its own server
 * through a ScopedEnv before it fetches, so the server has to exist first and its base address
 * goes into the variable. Most cases are table rows run by parameterised tests, where the loopback
 * server gives a fixed answer and records what was asked. The last two tests cover a server that
 * is gone and a separate registry process with sample entities.
 */
#include "badges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback_http.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;
using testing::RegistryProcess;
using testing::ScopedEnv;

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within a suite. "word-final sigma" becomes "word_final_sigma", so two rows must differ in more
// than punctuation. The cast is needed because isalnum is undefined for negative values.
std::string case_name(const char* text) {
    std::string name;
    for (char ch : std::string(text)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// ---- what is asked for -------------------------------------------------------

struct QueryCase {
    const char* name;
    std::string realm;
    // The exact path and query the server must receive, compared before any decoding.
    std::string expected_target;
    std::string expected_realm;
};

class BadgesQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(BadgesQuery, NormalisedAndEncodedAsOneQueryValue) {
    const auto& c = GetParam();
    // A 404 counts as an answer without marks, so the fetch succeeds and the result still carries
    // the realm.
    LoopbackServer server([](const RecordedRequest&, Connection& conn) { conn.respond(404, "{}"); });
    // The added slash checks the joining of base and path: the expected targets begin with a
    // single "/".
    ScopedEnv registry("VORN_REGISTRY_URL", server.base() + "/");
    auto marks = fetch_badges(c.realm);
    ASSERT_TRUE(marks.has_value()) << marks.error();
    EXPECT_EQ(marks->realm, c.expected_realm);
    EXPECT_FALSE(marks->key);
    EXPECT_FALSE(marks->verified);
    const auto requests = server.requests();
    // Stops the test here when no request came, since the lines below read the first one.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, c.expected_target);
    EXPECT_EQ(requests[0].headers.count("accept"), 0u) << "no Accept header is sent";
}

// In "a&b#c=d+e f" the marks become %26, %23, %3D and %2B and the space %20, so the server sees
// one value and not several parameters. The sigma row ends in %CF%82, the word-final form, which
// shows that lower-casing follows Unicode rules and looks at the neighbouring letters. The single
// letter "É" is accepted because it takes two bytes, while a single ASCII letter is refused by the
// tests below.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgesQuery,
    ::testing::Values(
        QueryCase{"trimmed and lower case", "  GaRaGe \n", "/api/registry/entity?realm=garage", "garage"},
        QueryCase{"two letters accepted", "ab", "/api/registry/entity?realm=ab", "ab"},
        QueryCase{"reserved characters stay one value", "a&b#c=d+e f",
                  "/api/registry/entity?realm=a%26b%23c%3Dd%2Be%20f", "a&b#c=d+e f"},
        QueryCase{"unreserved marks kept", "x-_.!~*'()", "/api/registry/entity?realm=x-_.!~*'()", "x-_.!~*'()"},
        QueryCase{"slash question percent encoded", "a/b?c%", "/api/registry/entity?realm=a%2Fb%3Fc%25", "a/b?c%"},
        QueryCase{"unicode lower case", "\u00c9COLE", "/api/registry/entity?realm=%C3%A9cole", "\u00e9cole"},
        QueryCase{"word-final sigma", "\u039f\u0394\u039f\u03a3", "/api/registry/entity?realm=%CE%BF%CE%B4%CE%BF%CF%82",
                  "\u03bf\u03b4\u03bf\u03c2"},
        QueryCase{"one two-byte letter is two bytes", " \u00c9 ", "/api/registry/entity?realm=%C3%A9", "\u00e9"},
        QueryCase{"unicode blanks trimmed", "\u3000Shop\u00a0", "/api/registry/entity?realm=shop", "shop"}),
    [](const auto& info) { return case_name(info.param.name); });

class InvalidRealm : public ::testing::TestWithParam<std::string> {};

TEST_P(InvalidRealm, RefusedWithoutARequest) {
    // This answer would make a fetch succeed, so the error can only come from the check made
    // before sending.
    LoopbackServer server([](const RecordedRequest&, Connection& conn) { conn.respond(200, "{}"); });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto marks = fetch_badges(GetParam());
    ASSERT_FALSE(marks.has_value());
    EXPECT_EQ(marks.error(), "invalid realm");
    EXPECT_TRUE(server.requests().empty());
}

// The length is judged after trimming: " x " has three bytes but leaves one, and the last row
// loses its wide Unicode blanks in the same way.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidRealm, ::testing::Values("", "a", "Z", "   ", " x ", "\u3000q\u2003"));

// ---- what the answer means ---------------------------------------------------

struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    bool ok;
    std::string realm = "";  // expected when ok
    bool key = false;
    bool verified = false;
    // Rows are filled by position, so a failing row has to give realm, key and verified as well to
    // reach this field.
    std::string error = "";  // expected when not ok
};

class BadgesAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BadgesAnswer, ReducedToTwoMarks) {
    const auto& c = GetParam();
    LoopbackServer server([&](const RecordedRequest&, Connection& conn) { conn.respond(c.status, c.body); });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    // Asked with blanks and a capital, so an expected "garage" shows that a missing realm in the
    // answer is replaced by the normalised one and not by the text as given.
    auto marks = fetch_badges(" Garage ");
    // On a mismatch this prints whichever side the result holds: the marks, or the error text.
    ASSERT_EQ(marks.has_value(), c.ok) << (marks ? to_json(*marks).dump() : marks.error());
    if (c.ok) {
        EXPECT_EQ(marks->realm, c.realm);
        EXPECT_EQ(marks->key, c.key);
        EXPECT_EQ(marks->verified, c.verified);
    } else {
        EXPECT_EQ(marks.error(), c.error);
    }
}

// A mark is set only by the JSON value true; the text "true" and the number 1 leave it off. Marks
// are read only directly inside a top-level "badges" object. When "badges" is repeated, the last
// one replaces the earlier one whole, so its key and realm "A" are lost; a later "realm":null
// likewise brings back "garage". The body matters only on success: 404 with a key gives no marks
// and 503 with HTML is no error, while the same kind of HTML under 200 is a decoding error.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgesAnswer,
    ::testing::Values(
        AnswerCase{"both marks", 200, R"({"badges":{"realm":"garage","key":true,"verified":true}})", true, "garage",
                   true, true},
        AnswerCase{"only verified", 200, R"({"badges":{"verified":true}})", true, "garage", false, true},
        AnswerCase{"key as text", 200, R"({"badges":{"key":"true","verified":1}})", true, "garage", false, false},
        AnswerCase{"registry capitals kept", 200, R"({"badges":{"realm":"GaRage","key":true}})", true, "GaRage", true,
                   false},
        AnswerCase{"realm not a text", 200, R"({"badges":{"realm":7,"verified":true}})", true, "garage", false, true},
        AnswerCase{"badges null", 200, R"({"badges":null,"key":true})", true, "garage", false, false},
        AnswerCase{"badges array", 200, R"({"badges":[true]})", true, "garage", false, false},
        AnswerCase{"top level array", 200, "[1,2]", true, "garage", false, false},
        AnswerCase{"top level scalar", 200, "true", true, "garage", false, false},
        AnswerCase{"other members ignored", 200, R"({"realm":"X","verified":true,"badges":{}})", true, "garage", false,
                   false},
        AnswerCase{"badges deeper down ignored", 200, R"({"entity":{"badges":{"key":true}},"list":[{"badges":1}]})",
                   true, "garage", false, false},
        AnswerCase{"marks nested inside badges ignored", 200,
                   R"({"badges":{"more":{"key":true,"verified":true,"realm":"X"}}})", true, "garage", false, false},
        AnswerCase{"mark given as a container", 200, R"({"badges":{"key":{"a":true},"verified":true}})", true, "garage",
                   false, true},
        AnswerCase{"repeated badges: the last counts", 200,
                   R"({"badges":{"key":true,"realm":"A"},"badges":{"verified":true}})", true, "garage", false, true},
        AnswerCase{"repeated marks: the last counts", 200,
                   R"({"badges":{"key":true,"key":false,"realm":"A","realm":null,"verified":false,"verified":true}})",
                   true, "garage", false, true},
        AnswerCase{"not found is no marks", 404, R"({"badges":{"key":true}})", true, "garage", false, false},
        AnswerCase{"server error is no marks", 503, "<html>down", true, "garage", false, false},
        AnswerCase{"created counts as success", 201, R"({"badges":{"key":true}})", true, "garage", true, false},
        AnswerCase{"not json", 200, "<html>", false, "", false, false, "error decoding response body"},
        AnswerCase{"empty body", 200, "", false, "", false, false, "error decoding response body"},
        AnswerCase{"content after the document", 200, R"({"badges":{"key":true}} {})", false, "", false, false,
                   "error decoding response body"},
        AnswerCase{"truncated json", 200, R"({"badges":)", false, "", false, false, "error decoding response body"}),
    [](const auto& info) { return case_name(info.param.name); });

TEST(Badges, EncodedWithKeysInOrder) {
    const Json out = to_json(RealmMarks{.realm = "shop", .key = true, .verified = false});
    // Compared as text so that the order of the members counts too.
    EXPECT_EQ(out.dump(), R"({"realm":"shop","key":true,"verified":false})");
}

TEST(Badges, TransportFailureIsAnError) {
    // Held in an optional so that the server can be shut down in the middle of the test. Its
    // address is copied first and then names a port that this server no longer listens on.
    std::optional<LoopbackServer> gone;
    gone.emplace([](const RecordedRequest&, Connection&) {});
    const std::string base = gone->base();
    gone.reset();
    ScopedEnv registry("VORN_REGISTRY_URL", base);
    auto marks = fetch_badges("garage");
    ASSERT_FALSE(marks.has_value());
    EXPECT_FALSE(marks.error().empty());
    // Together with the line above, this shows that the failure came from the transfer and not
    // from the realm check, without fixing the exact wording.
    EXPECT_NE(marks.error(), "invalid realm");
}

TEST(Badges, SampleRegistryEntities) {
    RegistryProcess tool({});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    struct Expect {
        const char* ask;
        const char* realm;
        bool key;
        bool verified;
    };
    // "GARAGE" is asked in capitals and comes back in lower case, while "weather" comes back as
    // "Weather": the realm in the result is the registry's spelling, not the one asked for.
    // "bakery" covers an entity with neither mark.
    for (const auto& e : {Expect{"GARAGE", "garage", true, true}, Expect{"shop", "shop", false, true},
                          Expect{"weather", "Weather", true, true}, Expect{"bakery", "bakery", false, false}}) {
        auto marks = fetch_badges(e.ask);
        ASSERT_TRUE(marks.has_value()) << e.ask << ": " << marks.error();
        // Comparing the JSON forms checks the realm and both marks at once, and a failure prints
        // them together.
        EXPECT_EQ(to_json(*marks), to_json(RealmMarks{.realm = e.realm, .key = e.key, .verified = e.verified}))
            << e.ask;
    }
}

}  // namespace
}  // namespace nolt
