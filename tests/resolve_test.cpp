/*
 * Follows a typed address from parsing to the JSON that is reported for it. normalize turns the
 * text into a VornUrl, resolve weighs that against local names, a gateway and a list of computes,
 * and to_json writes the resulting hit. from_label and find_compute_for_label, which cover page
 * labels and the choice among computes, are checked first on their own. Expected hits are mostly
 * whole JSON strings, so key order, null values and number format are part of what must hold. The
 * cases share constant tables only, so they may run in any order.
 */
#include "resolve.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nolt {
namespace {

// The four arguments are what the cases vary. The fixed values reappear in the expected JSON of a
// nolt hit: node-1, img:1, small, wasm, 2 replicas and 3 free slots. The label "Own label" appears
// in no expected hit, since a hit's label comes from the address.
PublicCompute compute(std::string id, std::string name, std::string status, std::string visibility) {
    PublicCompute c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.node_id = "node-1";
    c.label = "Own label";
    c.image = "img:1";
    c.visibility = std::move(visibility);
    c.compute_class = "small";
    c.backend = "wasm";
    c.replicas = 2;
    c.free_slots = 3;
    c.status = std::move(status);
    return c;
}

// A parse failure is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The default VornUrl then lets the calling test go on without reading an empty
// result.
VornUrl url_of(std::string_view input) {
    auto url = normalize(input);
    EXPECT_TRUE(url.has_value()) << input;
    return url.value_or(VornUrl{});
}

// Matching is exact: "Home", " help" and "homes" name no page, so folding case and trimming must
// happen before the call. Several labels may share a page, as "start" and "newtab" both give
// "home".
TEST(FromLabel, NamesTheBuiltinPagesExactly) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"home", "home"},         {"start", "home"},        {"newtab", "home"},       {"vorn", "site"},
        {"www", "site"},          {"site", "site"},         {"registry", "registry"}, {"peers", "registry"},
        {"computes", "registry"}, {"status", "status"},     {"about", "status"},      {"help", "help"},
        {"docs", "help"},         {"settings", "settings"}, {"config", "settings"},   {"prefs", "settings"},
        {"error", "error"},       {"Home", std::nullopt},   {"homes", std::nullopt},  {"", std::nullopt},
        {" help", std::nullopt},  {"garage", std::nullopt},
    };
    for (const auto& [label, page] : cases) {
        const auto found = from_label(label);
        // Stops the test when only one side has a value, so *page below is never read while empty.
        ASSERT_EQ(found.has_value(), page.has_value()) << label;
        if (found) {
            EXPECT_EQ(to_string(*found), *page) << label;
        }
    }
}

// List order decides only between computes of equal rank. With 1 available but private and 2
// available and public, 2 wins although it comes later. Status and visibility count only in exact
// lower case, so "Available" ranks as not available and a public compute beats it.
TEST(FindComputeForLabel, PrefersAvailableAndPublicThenAvailableThenPublicThenFirst) {
    struct Case {
        std::string what;
        std::vector<PublicCompute> computes;
        std::string label;
        std::optional<std::string> chosen_id;
    };
    // The label is trimmed, including the wide space U+3000, and compared without regard to case,
    // but a compute's name is not trimmed. A blank label finds nothing, even when a compute has an
    // empty name that would equal it after trimming.
    const std::vector<Case> cases = {
        {"available beats public",
         {compute("1", "Garage", "busy", "public"), compute("2", "garage", "available", "private")},
         "garage",
         "2"},
        {"public beats neither",
         {compute("1", "garage", "busy", "private"), compute("2", "garage", "offline", "public")},
         "garage",
         "2"},
        {"first when neither",
         {compute("1", "garage", "busy", "private"), compute("2", "garage", "offline", "private")},
         "garage",
         "1"},
        {"both beats earlier available",
         {compute("1", "garage", "available", "private"), compute("2", "garage", "available", "public")},
         "garage",
         "2"},
        {"status is case-sensitive",
         {compute("1", "garage", "Available", "private"), compute("2", "garage", "busy", "public")},
         "garage",
         "2"},
        {"visibility is case-sensitive",
         {compute("1", "garage", "busy", "Public"), compute("2", "garage", "busy", "private")},
         "garage",
         "1"},
        {"label trimmed and case-blind",
         {compute("1", "other", "available", "public"), compute("2", "GaRaGe", "busy", "x")},
         "\u3000GARAGE ",
         "2"},
        {"names are not trimmed", {compute("1", " garage", "available", "public")}, "garage", std::nullopt},
        {"no such name", {compute("1", "garage", "available", "public")}, "bakery", std::nullopt},
        {"blank label", {compute("1", "", "available", "public")}, "  ", std::nullopt},
        {"empty list", {}, "garage", std::nullopt},
    };
    for (const auto& c : cases) {
        const PublicCompute* found = find_compute_for_label(c.computes, c.label);
        ASSERT_EQ(found != nullptr, c.chosen_id.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->id, *c.chosen_id) << c.what;
            // The result must point into the list that was passed in, not to a copy, so it lasts
            // only as long as that list does.
            EXPECT_GE(found, c.computes.data()) << c.what;
            EXPECT_LT(found, c.computes.data() + c.computes.size()) << c.what;
        }
    }
}

struct ResolveCase {
    std::string what;
    std::string input;
    std::map<std::string, std::string> names;
    std::optional<std::string> gateway;
    std::vector<PublicCompute> computes;
    std::string hit;  // the encoded hit
};

// These names collide on purpose with a page label, with local names and with a web address, so
// that each earlier rule has a later one to win against.
const std::vector<PublicCompute> kEverything = {compute("c-shop", "shop", "available", "public"),
                                                compute("c-start", "start", "available", "public"),
                                                compute("c-garage", "garage", "available", "public")};
const std::map<std::string, std::string> kNames = {
    {"shop", "https://local.test"}, {"start", "https://s.test"}, {"garage", "http://127.0.0.1:8080"}};

const std::vector<ResolveCase> kResolveCases = {
    {"web addresses are legacy whatever else is known", "https://shop.test/x", kNames, "https://gw.test", kEverything,
     R"({"kind":"legacy","url":"https://shop.test/x"})"},
    {"http keeps the display",
     "HTTP://Shop.Test?a#b",
     {},
     std::nullopt,
     {},
     R"({"kind":"legacy","url":"http://Shop.Test/?a#b"})"},
    {"builtin page before local name and compute", "start", kNames, "https://gw.test", kEverything,
     R"({"kind":"builtin","page":"home","label":"start"})"},
    {"vorn is the site page",
     "vorn://vorn.vorn/",
     {},
     std::nullopt,
     {},
     R"({"kind":"builtin","page":"site","label":"vorn"})"},
    {"local name before compute", "garage", kNames, "https://gw.test", kEverything,
     R"({"kind":"local","label":"garage","origin":"http://127.0.0.1:8080"})"},
    {"compute before gateway",
     "vorn://Garage.vorn/x",
     {},
     "https://gw.test",
     kEverything,
     R"({"kind":"nolt","label":"garage","computeId":"c-garage","name":"garage","nodeId":"node-1","image":"img:1",)"
     R"("visibility":"public","status":"available","freeSlots":3,"replicas":2,"class":"small","backend":"wasm"})"},
    {"gateway base loses all trailing slashes",
     "a",
     {},
     "https://gw.test///",
     {},
     R"({"kind":"gateway","label":"a","url":"https://gw.test/a/"})"},
    {"gateway without slash",
     "garage",
     {},
     "https://gw.test",
     {compute("x", "other", "available", "public")},
     R"({"kind":"gateway","label":"garage","url":"https://gw.test/garage/"})"},
    {"not found names the label twice",
     "a",
     {},
     std::nullopt,
     {},
     "{\"kind\":\"not_found\",\"label\":\"a\",\"message\":\"Compute \u00ABa\u00BB not found on the nolt \u2014 try "
     "registry.vorn or vorn launch a\"}"},
    {"local names are matched exactly",
     "garage",
     {{"Garage", "x"}},
     std::nullopt,
     {},
     "{\"kind\":\"not_found\",\"label\":\"garage\",\"message\":\"Compute \u00ABgarage\u00BB not found on the nolt "
     "\u2014 try registry.vorn or vorn launch garage\"}"},
};

// GoogleTest finds this through the namespace of ResolveCase and prints the title in a failure
// instead of the raw bytes of the struct.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.what; }

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, FollowsThePrecedence) {
    const ResolveCase& c = GetParam();
    EXPECT_EQ(to_json(resolve(url_of(c.input), c.names, c.gateway, c.computes)).dump(), c.hit);
}

// No name generator is given, so the tests are numbered and the title shows only through PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, Resolve, ::testing::ValuesIn(kResolveCases));

// A plain TEST can reuse the suite name because the table above is registered as Cases/Resolve.
// Zero counts and an empty backend must be written, not dropped as if unset.
TEST(Resolve, NoltHitWritesZeroCountsAndTheAddressLabel) {
    PublicCompute c = compute("id-9", "9Lives", "busy", "private");
    c.replicas = 0;
    c.free_slots = 0;
    c.backend = "";
    const ResolveHit hit = resolve(url_of("9lives"), {}, std::nullopt, {c});
    ASSERT_EQ(hit.kind(), "nolt");
    const Json j = to_json(hit);
    EXPECT_EQ(j["label"], "9lives");
    EXPECT_EQ(j["name"], "9Lives");
    EXPECT_EQ(j["freeSlots"], 0);
    EXPECT_EQ(j["replicas"], 0);
    EXPECT_EQ(j["backend"], "");

    // The largest 32-bit unsigned value, which would come out as -1 if it passed through a signed
    // 32-bit integer.
    c.replicas = 4294967295u;
    EXPECT_EQ(to_json(resolve(url_of("9lives"), {}, std::nullopt, {c}))["replicas"].dump(), "4294967295");
}

// Empty strings stay in the output as "" and a missing description becomes null, so a reader finds
// the same keys for a kind whatever its values.
TEST(ResolveHitJson, KindFirstAndEveryKeyOfTheOtherKinds) {
    const std::vector<std::pair<ResolveHit, std::string>> cases = {
        {ResolveHit::term("nolt", "tires", TermHandler::Nolt, "builtin", "Search", false),
         R"({"kind":"term","label":"nolt","query":"tires","handler":"nolt","source":"builtin","description":"Search","needsPrompt":false})"},
        {ResolveHit::term("g", "", TermHandler::Navigate, "nolt", std::nullopt, true),
         R"({"kind":"term","label":"g","query":"","handler":"navigate","source":"nolt","description":null,"needsPrompt":true})"},
        {ResolveHit::term_unregistered("bakery", "bread", "m"),
         R"({"kind":"term_unregistered","label":"bakery","query":"bread","message":"m"})"},
        {ResolveHit::error("empty address"), R"({"kind":"error","message":"empty address"})"},
        {ResolveHit::builtin(BuiltinPage::Settings, "prefs"),
         R"({"kind":"builtin","page":"settings","label":"prefs"})"},
        {ResolveHit::local("", ""), R"({"kind":"local","label":"","origin":""})"},
        {ResolveHit::gateway("a", "u"), R"({"kind":"gateway","label":"a","url":"u"})"},
        {ResolveHit::legacy(""), R"({"kind":"legacy","url":""})"},
        {ResolveHit::not_found("a", ""), R"({"kind":"not_found","label":"a","message":""})"},
    };
    for (const auto& [hit, json] : cases) EXPECT_EQ(to_json(hit).dump(), json);
}

TEST(ResolveHitAccess, ExposesTheKindRecord) {
    const ResolveHit hit = ResolveHit::term("g", "q", TermHandler::Shop, "nolt", std::nullopt, false);
    // The variable hit does not hide the namespace here: before a ::, C++ looks up only
    // namespaces, types and templates. as gives null when the hit holds another kind.
    ASSERT_NE(hit.as<hit::Term>(), nullptr);
    EXPECT_EQ(hit.as<hit::Term>()->handler, TermHandler::Shop);
    EXPECT_EQ(hit.as<hit::Error>(), nullptr);
    // Equality compares contents, since the two hits are built separately.
    EXPECT_EQ(hit, ResolveHit::term("g", "q", TermHandler::Shop, "nolt", std::nullopt, false));
}

}  // namespace
}  // namespace nolt
