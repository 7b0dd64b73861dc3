/*
 * Checks how registries are built from raw names, searched with typed text, and encoded as JSON or
 * display addresses. build_registry reduces names to keys; lookup then parses a text and searches
 * for the resulting term. Records and encodings are compared whole, so a changed description, key
 * order or null breaks a test.
 */
#include "term_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolt {
namespace {

// Collects the keys in the registry's own iteration order without sorting, so comparing the result
// also checks byte order. Along the way each key must equal the term inside its record.
std::vector<std::string> keys(const TermRegistry& registry) {
    std::vector<std::string> out;
    for (const auto& [term, record] : registry) {
        EXPECT_EQ(term, record.term);
        out.push_back(term);
    }
    return out;
}

// Expected in each registry of the first test's table, even where the input names nolt itself:
// such a name neither replaces this record nor adds a second one.
const TermRecord kBuiltin{"nolt", TermHandler::Nolt, "Search the public nolt registry", "builtin", std::nullopt};

TEST(BuildRegistry, KeysNormalisedNamesFirstClaimWinsInByteOrder) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> terms;
    };
    // Names that reduce to the same key collapse: "Garage", "garage" and " GARAGE.vorn " give one
    // "garage". Characters a key cannot hold are dropped, so "a.b" becomes "ab", and a name with
    // nothing left, such as "!!!", adds no entry. "1st-garage" sorts first because the byte for 1
    // is below the one for a.
    const std::vector<Case> cases = {
        {{}, {"nolt"}},
        {{"Garage", "garage", " GARAGE.vorn "}, {"garage", "nolt"}},
        {{"nolt", "NOLT", "vorn://nolt.vorn"}, {"nolt"}},
        {{"!!!", "", " \u3000 ", "\u00e9"}, {"nolt"}},
        {{"zeta", "alpha", "1st-garage"}, {"1st-garage", "alpha", "nolt", "zeta"}},
        {{"My_Realm", "caf\u00e9", "a.b"}, {"ab", "caf", "my_realm", "nolt"}},
    };
    for (const auto& c : cases) {
        const TermRegistry registry = build_registry(c.names);
        EXPECT_EQ(keys(registry), c.terms);
        EXPECT_EQ(registry.at("nolt"), kBuiltin);
    }
}

TEST(BuildRegistry, ComputeEntriesTakePromptsFromThePublicNolt) {
    const TermRegistry registry = build_registry({" GARAGE.vorn ", "garage"});
    EXPECT_EQ(registry.at("garage"),
              (TermRecord{"garage", TermHandler::Prompt, "Registered on the public nolt", "nolt", std::nullopt}));
}

TEST(Lookup, ReportsWhetherTheParsedTermIsRegistered) {
    const TermRegistry with_garage = build_registry({"garage"});
    const TermRegistry without = build_registry({"bakery"});

    // The filler "hey" goes to stripped, "garage" becomes the term, and the text after the arrow
    // becomes the query.
    const auto found = lookup("hey garage -> tires", with_garage);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->registered);
    ASSERT_TRUE(found->record.has_value());
    EXPECT_EQ(found->record->term, "garage");
    EXPECT_EQ(found->parsed.query, "tires");
    EXPECT_EQ(found->parsed.stripped, std::vector<std::string>{"hey"});

    const auto missing = lookup("hey garage -> tires", without);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->registered);
    EXPECT_FALSE(missing->record.has_value());
    EXPECT_EQ(missing->parsed.term, "garage");

    EXPECT_FALSE(lookup("http://x", with_garage).has_value());
    EXPECT_FALSE(lookup("   ", with_garage).has_value());
    // The parser never yields a term starting with a digit, so such entries are never looked up.
    EXPECT_FALSE(lookup("1st-garage", build_registry({"1st-garage"})).has_value());
}

TEST(Lookup, EncodesParsedRecordAndRegistered) {
    // The comparison is on dumped text, so key order counts. The adjacent raw literals join into
    // one string.
    EXPECT_EQ(to_json(*lookup("nolt: tires", build_registry({}))).dump(),
              R"({"parsed":{"raw":"nolt: tires","term":"nolt","query":"tires","form":"colon","stripped":[]},)"
              R"("record":{"term":"nolt","handler":"nolt","description":"Search the public nolt registry",)"
              R"("source":"builtin","origin":null},"registered":true})");
    EXPECT_EQ(to_json(*lookup("bakery", build_registry({}))).dump(),
              R"({"parsed":{"raw":"bakery","term":"bakery","query":"","form":"bare","stripped":[]},)"
              R"("record":null,"registered":false})");
}

TEST(DisplayUrl, EncodesTheQueryOnly) {
    struct Case {
        std::string term;
        std::string query;
        std::string url;
    };
    // Escaping works on UTF-8 bytes, so é becomes %C3%A9. A space becomes %20 and a literal +
    // becomes %2B, which keeps the two distinct, while letters, digits and - . _ ~ pass unchanged.
    const std::vector<Case> cases = {
        {"garage", "", "vorn://garage.vorn/"},
        {"garage", "red car & more", "vorn://garage.vorn/?q=red%20car%20%26%20more"},
        {"my_realm", "a~b", "vorn://my_realm.vorn/?q=a~b"},
        {"g", "a+b", "vorn://g.vorn/?q=a%2Bb"},
        {"g", "\u00e9", "vorn://g.vorn/?q=%C3%A9"},
        {"g", " ", "vorn://g.vorn/?q=%20"},
        {"g", "AZaz09-._~", "vorn://g.vorn/?q=AZaz09-._~"},
        {"g", "/?#=%'\"", "vorn://g.vorn/?q=%2F%3F%23%3D%25%27%22"},
        {"g", "\t\n", "vorn://g.vorn/?q=%09%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(display_url(c.term, c.query), c.url) << c.query;
}

TEST(TermHandlerText, RoundTripsTheFourHandlers) {
    const std::vector<std::pair<TermHandler, std::string>> cases = {
        {TermHandler::Nolt, "nolt"},
        {TermHandler::Shop, "shop"},
        {TermHandler::Prompt, "prompt"},
        {TermHandler::Navigate, "navigate"},
    };
    for (const auto& [handler, text] : cases) {
        EXPECT_EQ(to_string(handler), text);
        EXPECT_EQ(term_handler_from_string(text), handler);
    }
    // Matching is case-sensitive, so "Prompt" is not accepted for "prompt".
    EXPECT_FALSE(term_handler_from_string("Prompt").has_value());
    EXPECT_FALSE(term_handler_from_string("").has_value());
}

TEST(TermRecordJson, WritesAbsentValuesAsNull) {
    const TermRecord shop{"store", TermHandler::Shop, std::nullopt, "nolt", "https://o.test"};
    EXPECT_EQ(to_json(shop).dump(),
              R"({"term":"store","handler":"shop","description":null,"source":"nolt","origin":"https://o.test"})");
}

}  // namespace
}  // namespace nolt
