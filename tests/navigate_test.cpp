/*
 * Pins down how a typed address becomes a URL, a hit and an error text. Most tests hand
 * navigate_with an input and a NavigateContext, which holds local names, published computes and an
 * optional gateway, and compare the result in JSON form. The later tests call navigate or run
 * commands through a CommandHandler; there the registry and gateway come from environment
 * variables and the saved setting, which have to be in place before the call. One test ties the
 * two ways together by showing that the computes picked by computes_read_by give the same answer
 * as the full list.
 */
#include "navigate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "commands.h"
#include "loopback_http.h"
#include "settings.h"
#include "test_support.h"
#include "text.h"

namespace nolt {
namespace {

// With the defaults the compute is public and available, and its name then resolves as a
// registered term in the tests below. Other states are passed in where a test needs several
// computes that differ in more than their name.
PublicCompute compute(std::string name, std::string status = "available", std::string visibility = "public") {
    PublicCompute c;
    // Built before the name is moved from in the next statement; in the other order the id could
    // lose the name.
    c.id = "c-" + name;
    c.name = std::move(name);
    c.node_id = "node-1";
    c.image = "img";
    c.visibility = std::move(visibility);
    c.compute_class = "cpu";
    c.status = std::move(status);
    return c;
}

// Filled as a brace list in member order, so a member added in the middle would shift the values
// of the cases already written.
struct NavigateCase {
    std::string input;
    std::optional<std::string> display;  // nullopt: url must be null
    Json hit_subset;                     // every key given here must match
    // nullopt demands a null error in the result, so an unexpected error text fails the case
    // instead of passing unnoticed.
    std::optional<std::string> error;
};

// The input must come back exactly as typed: "  garage  " is echoed with its spaces although its
// URL names the trimmed realm. The trace puts the input into each failure message, since many
// cases share these lines.
void expect_case(const NavigateContext& context, const NavigateCase& c) {
    SCOPED_TRACE("input: \"" + c.input + "\"");
    const Json result = to_json(navigate_with(c.input, context));
    EXPECT_EQ(result["input"], c.input);
    if (c.display) {
        // Fatal because the next line indexes into the object. It returns from this helper only,
        // so the calling test still runs its remaining cases.
        ASSERT_TRUE(result["url"].is_object()) << result.dump();
        EXPECT_EQ(result["url"]["display"], *c.display);
    } else {
        EXPECT_TRUE(result["url"].is_null()) << result.dump();
    }
    // A subset check: keys the hit carries beyond the listed ones are not compared, which lets a
    // case name just what it is about.
    for (const auto& [key, value] : c.hit_subset.items()) {
        EXPECT_EQ(result["hit"][key], value) << "hit key " << key << " in " << result["hit"].dump();
    }
    // Both sides are JSON values here, so a missing expected error is compared as null rather than
    // skipped.
    EXPECT_EQ(result["error"], c.error ? Json(*c.error) : Json(nullptr));
    // The kind has to be the first key. A term hit also has a description and a handler, which
    // sort before "kind", so this depends on the JSON keeping the order of insertion.
    EXPECT_EQ(result["hit"].begin().key(), "kind");
}

TEST(Navigate, WorkedResultsWithGaragePublished) {
    // The three members are local names, published computes and gateway. With just garage
    // published, bakery shows that an error and a URL can come together: its term is unregistered,
    // yet the address is still built. An unknown realm given as a plain address is a not_found hit
    // with a null error instead.
    const NavigateContext context{{}, {compute("garage")}, std::nullopt};
    const std::vector<NavigateCase> cases = {
        {"garage -> cheap tires",
         "vorn://garage.vorn/?q=cheap%20tires",
         {{"kind", "term"},
          {"label", "garage"},
          {"query", "cheap tires"},
          {"handler", "prompt"},
          {"source", "nolt"},
          {"description", "Registered on the public nolt"},
          {"needsPrompt", false}},
         std::nullopt},
        {"garage", "vorn://garage.vorn/", {{"kind", "term"}, {"query", ""}, {"needsPrompt", true}}, std::nullopt},
        {"hey nolt, find tires",
         "vorn://nolt.vorn/?q=tires",
         {{"kind", "term"}, {"label", "nolt"}, {"handler", "nolt"}, {"source", "builtin"}, {"needsPrompt", false}},
         std::nullopt},
        {"bakery: bread",
         "vorn://bakery.vorn/?q=bread",
         {{"kind", "term_unregistered"},
          {"label", "bakery"},
          {"query", "bread"},
          {"message", "«bakery» is not registered in the term registry — register your names first"}},
         "term «bakery» is not registered"},
        {"help", "vorn://help.vorn/", {{"kind", "builtin"}, {"page", "help"}, {"label", "help"}}, std::nullopt},
        {"vorn://unknown.vorn", "vorn://unknown.vorn/", {{"kind", "not_found"}, {"label", "unknown"}}, std::nullopt},
        {"https://shop.test", "https://shop.test/", {{"kind", "legacy"}, {"url", "https://shop.test/"}}, std::nullopt},
        {"", std::nullopt, {{"kind", "error"}, {"message", "empty address"}}, "empty address"},
        {"my_realm -> hi",
         "vorn://my_realm.vorn/?q=hi",
         {{"kind", "term_unregistered"}, {"label", "my_realm"}},
         "term «my_realm» is not registered"},
        // Edge cases around the two paths.
        {"  garage  ", "vorn://garage.vorn/", {{"kind", "term"}, {"needsPrompt", true}}, std::nullopt},
        {"vorn://garage.vorn/?q=red+car",
         "vorn://garage.vorn/?q=red%20car",
         {{"kind", "term"}, {"query", "red car"}},
         std::nullopt},
        {"ftp://files",
         std::nullopt,
         {{"kind", "error"}, {"message", "unsupported scheme: ftp"}},
         "unsupported scheme: ftp"},
    };
    for (const NavigateCase& c : cases) expect_case(context, c);
}

TEST(Navigate, TermRequestAddressKeepsTheQueryUnencoded) {
    // The context is empty, so my_realm is unregistered, and the URL is expected all the same. The
    // query field holds "q=big car" with its space, while the display text has the space as %20;
    // code that needs an encoded address must take the display form.
    const NavigateResult result = navigate_with("my_realm -> big car", {});
    ASSERT_TRUE(result.url);
    EXPECT_EQ(result.url->label, "my_realm");
    EXPECT_EQ(result.url->host, "my_realm.vorn");
    EXPECT_EQ(result.url->path, "/");
    EXPECT_EQ(result.url->query, "q=big car");
    EXPECT_EQ(result.url->fragment, std::nullopt);
    EXPECT_EQ(result.url->display, "vorn://my_realm.vorn/?q=big%20car");
}

TEST(Navigate, RegistryUnreachableStillAnswers) {
    // An empty context is what resolution has to work with when no registry answers: no computes,
    // no names, no gateway. garage is then not found, but nolt stays a term because it is built in
    // and needs no published compute.
    const NavigateContext empty{};
    expect_case(empty, {"garage", "vorn://garage.vorn/", {{"kind", "not_found"}}, std::nullopt});
    expect_case(empty, {"nolt", "vorn://nolt.vorn/", {{"kind", "term"}, {"handler", "nolt"}}, std::nullopt});
    const NavigateContext with_gateway{{}, {}, "https://gw.test/"};
    expect_case(
        with_gateway,
        {"garage", "vorn://garage.vorn/", {{"kind", "gateway"}, {"url", "https://gw.test/garage/"}}, std::nullopt});
}

// The gateway takes over an unknown realm only as long as there is nothing to ask it. A path turns
// the address into a term request: "/x" becomes the query "x", the display changes to "?q=x", and
// the result is an unregistered term even though a gateway is set.
TEST(Navigate, GatewayAndPathTermRequests) {
    const NavigateContext context{{}, {}, "https://gw.test/"};
    expect_case(context, {"vorn://unknown.vorn/",
                          "vorn://unknown.vorn/",
                          {{"kind", "gateway"}, {"url", "https://gw.test/unknown/"}},
                          std::nullopt});
    expect_case(context, {"vorn://unknown.vorn/x",
                          "vorn://unknown.vorn/?q=x",
                          {{"kind", "term_unregistered"}, {"query", "x"}},
                          "term «unknown» is not registered"});
}

TEST(Navigate, DigitLeadingComputeTakesTheAddressPathWithRawPrompt) {
    // A realm starting with a digit is resolved without decoding its prompt: "a%20b" stays as it
    // is, whereas garage with "red+car" gives "red car". Both end as a term hit, so the query text
    // is what tells the two ways apart.
    const NavigateContext context{{}, {compute("9lives")}, std::nullopt};
    expect_case(context, {"vorn://9lives.vorn/?q=a%20b",
                          "vorn://9lives.vorn/?q=a%20b",
                          {{"kind", "term"}, {"label", "9lives"}, {"query", "a%20b"}, {"needsPrompt", false}},
                          std::nullopt});
    // The parameter x is passed over and prompt=hi is used, not the q that follows it. The display
    // keeps the whole query string unchanged.
    expect_case(context, {"vorn://9lives.vorn/?x=1&prompt=hi&q=later",
                          "vorn://9lives.vorn/?x=1&prompt=hi&q=later",
                          {{"kind", "term"}, {"query", "hi"}},
                          std::nullopt});
    expect_case(context, {"9lives", "vorn://9lives.vorn/", {{"kind", "term"}, {"needsPrompt", true}}, std::nullopt});
}

TEST(Navigate, LocalNamesAndBuiltinsKeepPrecedence) {
    // garage is both a local name and a published compute, mine only a local name. The first case
    // shows the published term winning; the second shows a local hit whose origin is the stored
    // target, while the URL keeps the name that was typed.
    const NavigateContext context{
        {{"garage", "node-7"}, {"mine", "vorn://shop.vorn/"}}, {compute("garage")}, std::nullopt};
    // A registered term typed alone still asks for a prompt, even when a local name matches.
    expect_case(
        context,
        {"vorn://garage.vorn/", "vorn://garage.vorn/", {{"kind", "term"}, {"needsPrompt", true}}, std::nullopt});
    expect_case(
        context,
        {"vorn://mine.vorn", "vorn://mine.vorn/", {{"kind", "local"}, {"origin", "vorn://shop.vorn/"}}, std::nullopt});
}

TEST(Navigate, RegisteredNamesCannotHideBuiltinPages) {
    // All three names clash with built-in pages, one of them in another letter case. The inputs
    // vary case, scheme and a trailing dot, since a clash that slipped through in one spelling
    // would let a published compute take the place of a page.
    const NavigateContext context{{}, {compute("help"), compute("settings"), compute("Start")}, std::nullopt};
    for (const std::string input : {"help", "settings", "vorn://help.vorn", "start", "HELP."}) {
        const Json hit = to_json(navigate_with(input, context).hit);
        EXPECT_EQ(hit["kind"], "builtin") << input << ": " << hit.dump();
    }
    // With a query the realm is addressed as a term.
    expect_case(context, {"help -> refunds",
                          "vorn://help.vorn/?q=refunds",
                          {{"kind", "term"}, {"label", "help"}, {"query", "refunds"}},
                          std::nullopt});
}

// Builds the lookups by hand, so the parser plays no part, and compares whole objects rather than
// subsets. An extra or missing key in the hit fails here, where expect_case would not see it.
TEST(TermHit, FromLookup) {
    TermLookup unregistered{{"x", "bakery", "", TermForm::Bare, {}}, std::nullopt, false};
    EXPECT_EQ(to_json(term_hit_from_lookup(unregistered)),
              Json::parse(R"({"kind":"term_unregistered","label":"bakery","query":"",
                "message":"«bakery» is not registered in the term registry — register your names first"})"));
    // The record has no description, and the hit must say so with an explicit null instead of
    // leaving the key out. The empty query of the lookup is what makes needsPrompt true.
    TermRecord record{"shop", TermHandler::Shop, std::nullopt, "nolt", std::nullopt};
    TermLookup registered{{"x", "shop", "", TermForm::Bare, {}}, record, true};
    EXPECT_EQ(to_json(term_hit_from_lookup(registered)),
              Json::parse(R"({"kind":"term","label":"shop","query":"","handler":"shop","source":"nolt",
                "description":null,"needsPrompt":true})"));
}

// One label of tests/cases/labels.json: what typing a stored label opens.
struct LabelCase {
    std::string label;
    std::string reach;  // "name", "not_a_name", "builtin_page" or "builtin_term"
    std::string why;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabelCase. Without it a failing case would be printed as raw bytes instead of its reason.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.why; }

// Runs while GoogleTest registers the suite, before the first test. A missing key makes at() throw
// at that point, so a broken case file stops the run rather than a single case.
std::vector<LabelCase> label_cases() {
    const Json file = testing::read_case_file("labels.json");
    std::vector<LabelCase> out;
    for (const Json& c : file.at("labels")) out.push_back({c.at("label"), c.at("reach"), c.at("why")});
    return out;
}

class StoredLabel : public ::testing::TestWithParam<LabelCase> {};

// The label is stored as set_name stores it, then typed as it is stored:
// only a "name" label ever comes back as the local entry.
TEST_P(StoredLabel, OpensTheEntryOnlyWhenResolutionCanReachIt) {
    const LabelCase& c = GetParam();
    // One string serves as the stored key and as the typed input, so a label such as " Shop " is
    // tested as "shop" on both sides.
    const std::string stored = ascii_lower(trim(c.label));
    const NavigateContext context{{{stored, "vorn://elsewhere.vorn/"}}, {}, std::nullopt};
    const Json hit = to_json(navigate_with(stored, context).hit);
    // "not_a_name" is left out on purpose: such a label may open several kinds of hit, and the
    // branch below rules out just the local one.
    const std::map<std::string, std::string> kind_of_reach = {
        {"name", "local"}, {"builtin_page", "builtin"}, {"builtin_term", "term"}};
    if (const auto kind = kind_of_reach.find(c.reach); kind != kind_of_reach.end()) {
        EXPECT_EQ(hit["kind"], kind->second) << hit.dump();
    } else {
        // Catches a misspelt reach in the case file, which would otherwise fall into this branch
        // and be held to the weaker check.
        EXPECT_EQ(c.reach, "not_a_name");
        EXPECT_NE(hit["kind"], "local") << hit.dump();
    }
    if (c.reach == "name") {
        EXPECT_EQ(hit["label"], stored);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCases, StoredLabel, ::testing::ValuesIn(label_cases()));

// navigate reads the same gateway: with no registry reachable, an unknown
// realm is a gateway hit on the gateway in force, and with none, not found.
TEST(NavigateGateway, UsesTheGatewayInForce) {
    testing::TempHome home;
    // Nothing is expected to listen on this port, so no computes arrive and the hit depends on the
    // gateway alone.
    testing::ScopedEnv registry("VORN_REGISTRY_URL", "http://127.0.0.1:9");
    struct Case {
        std::string name;
        std::optional<std::string> variable;
        std::string saved;
        Json hit;
    };
    const std::vector<Case> cases = {
        {"neither: as without any gateway",
         std::nullopt,
         "",
         {{"kind", "not_found"},
          {"label", "atlas"},
          {"message", "Compute «atlas» not found on the nolt — try registry.vorn or vorn launch atlas"}}},
        {"the setting",
         std::nullopt,
         "http://127.0.0.1:8000/gw",
         {{"kind", "gateway"}, {"label", "atlas"}, {"url", "http://127.0.0.1:8000/gw/atlas/"}}},
        {"the variable over the setting",
         "https://env.test/",
         "http://127.0.0.1:8000/gw",
         {{"kind", "gateway"}, {"label", "atlas"}, {"url", "https://env.test/atlas/"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved in each round, because the setting outlives the iteration while the scoped
        // variable does not. An empty text means no gateway, as the first case shows.
        ASSERT_TRUE(set_gateway(c.saved));
        testing::ScopedEnv variable("VORN_GATEWAY_URL", c.variable);
        const NavigateResult result = navigate("vorn://atlas.vorn/");
        EXPECT_EQ(to_json(result.hit), c.hit);
        EXPECT_EQ(result.error, std::nullopt);
    }
}

// Guards a shortcut: a caller may fetch only the computes computes_read_by asks for. For each
// input, with and without a gateway, the answer from that selection must equal the answer from the
// full list of 55.
TEST(NavigateComputes, TheComputesAnInputReadsAnswerAsAllOfThemDo) {
    // Names that differ only in letter case have different status or visibility, so a filter that
    // dropped one spelling could change which compute wins. Words from the inputs, such as hey,
    // find and tires, are published too and must not be mistaken for the realm.
    std::vector<PublicCompute> all = {
        compute("garage", "busy"),
        compute("Garage"),
        compute("GARAGE", "available", "private"),
        compute("chess"),
        compute("9lives"),
        compute("help"),
        compute("shop", "offline"),
        compute("my-realm"),
        compute("nolt"),
        compute("Cheap"),
        compute("tires"),
        compute("home-lab"),
        compute("hey"),
        compute("find"),
        compute("bakery_2"),
    };
    for (int i = 0; i < 40; ++i) all.push_back(compute("filler" + std::to_string(i)));
    // Both local names are published as computes as well, so precedence between the two sources is
    // part of the comparison.
    const NameMap names = {{"home-lab", "http://192.168.1.10:8080"}, {"chess", "http://chess.local"}};
    const std::vector<std::string> inputs = {
        "garage",
        "GARAGE",
        "  garage  ",
        "vorn://Garage.vorn",
        "vorn://garage.vorn/x",
        "vorn://garage.vorn/?q=red+car",
        "vorn://garage.vorn/?prompt=tires&q=x",
        "garage -> cheap tires",
        "hey garage, find tires",
        "hey nolt, find tires",
        "bakery: bread",
        "bakery_2 -> bread",
        "help",
        "help -> refunds",
        "9lives",
        "vorn://9lives.vorn/?q=a%20b",
        "https://shop.test",
        "shop",
        "chess",
        "chess: e4",
        "home-lab",
        "my-realm",
        "my_realm -> hi",
        "cheap",
        "vorn://unknown.vorn",
        "ftp://files",
        "",
        "nolt",
        "filler7",
    };
    for (const std::optional<std::string>& gateway :
         {std::optional<std::string>(), std::optional<std::string>("https://gw.test/")}) {
        const NavigateContext full{names, all, gateway};
        for (const std::string& input : inputs) {
            SCOPED_TRACE("input \"" + input + "\"" + (gateway ? " with a gateway" : ""));
            const ComputeFilter keep = computes_read_by(input);
            NavigateContext read{names, {}, gateway};
            // The filter sees names only, and copy_if keeps the order of the list, so the two
            // contexts differ in nothing but the computes left out.
            std::copy_if(all.begin(), all.end(), std::back_inserter(read.computes),
                         [&](const PublicCompute& c) { return keep(c.name); });
            EXPECT_EQ(to_json(navigate_with(input, read)), to_json(navigate_with(input, full)));
            // A handful at most, never the whole registry.
            EXPECT_LE(read.computes.size(), 3u);
        }
    }
}

// The data path starts from a compile-time source directory, so the tests do not depend on the
// working directory. Extra arguments, such as a fault, go after it.
std::vector<std::string> sample_args(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--data", std::string(NOLT_SOURCE_DIR) + "/samples/registry.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The whole path the window takes: the command handler, the registry client
// and the pipeline, against the sample registry on loopback.
class NavigateAgainstSampleRegistry : public ::testing::Test {
protected:
    // One registry process serves the whole suite; the temporary home and the gateway variable
    // below are set up anew for each test.
    static void SetUpTestSuite() { server = new testing::RegistryProcess(sample_args()); }
    static void TearDownTestSuite() { delete server; }

    // The registry address is set just for the duration of a call. That is enough because
    // call_and_wait blocks until the answer is there.
    std::expected<Json, CallError> call(const std::string& command, Json args) {
        testing::ScopedEnv env("VORN_REGISTRY_URL", server->base());
        const CommandHandler handler([](std::function<void()> task) { std::thread(std::move(task)).detach(); });
        CallResult result = handler.call_and_wait(command, args);
        if (!result) return std::unexpected(result.error());
        return as_json(*result);
    }

    static inline testing::RegistryProcess* server = nullptr;
    testing::TempHome home;
    // Clears a gateway inherited from the surrounding environment; with one set, the unknown realm
    // would be a gateway hit instead of not_found.
    testing::ScopedEnv gateway{"VORN_GATEWAY_URL", std::nullopt};
};

TEST_F(NavigateAgainstSampleRegistry, ResolvesTermsComputesAndBuiltins) {
    struct Case {
        std::string input;
        Json hit_subset;
    };
    const std::vector<Case> cases = {
        {"garage -> cheap tires", {{"kind", "term"}, {"label", "garage"}, {"query", "cheap tires"}}},
        {"garage", {{"kind", "term"}, {"needsPrompt", true}}},
        {"help", {{"kind", "builtin"}, {"page", "help"}}},
        {"bakery: bread", {{"kind", "term_unregistered"}}},
        {"vorn://nowhere-here.vorn", {{"kind", "not_found"}}},
    };
    for (const Case& c : cases) {
        const auto result = call("navigate", {{"input", c.input}});
        ASSERT_TRUE(result.has_value()) << c.input;
        for (const auto& [key, value] : c.hit_subset.items()) {
            EXPECT_EQ((*result)["hit"][key], value) << c.input << ": " << (*result)["hit"].dump();
        }
    }
}

TEST_F(NavigateAgainstSampleRegistry, TermCommandsSeeThePublishedComputes) {
    const auto terms = call("list_terms", Json::object());
    ASSERT_TRUE(terms.has_value());
    std::vector<std::string> names;
    for (const Json& record : *terms) names.push_back(record["term"]);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "garage"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "nolt"), names.end());

    const auto detected = call("detect_term", {{"input", "hey garage, find tires"}});
    ASSERT_TRUE(detected.has_value());
    EXPECT_EQ((*detected)["term"], "garage");
    // The two commands differ on an unregistered name: detect_term answers null, while parse_term
    // below still returns the parsed form with registered set to false. A web address is no term
    // at all and gives null there too.
    EXPECT_TRUE(call("detect_term", {{"input", "bakery: bread"}})->is_null());

    const auto parsed = call("parse_term", {{"input", "bakery: bread"}});
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["registered"], false);
    EXPECT_EQ((*parsed)["parsed"]["form"], "colon");
    EXPECT_TRUE(call("parse_term", {{"input", "http://x"}})->is_null());
}

TEST(NavigateWithRegistryDown, FallsBackToTheBuiltinTerm) {
    // The registry runs but answers 503, unlike the closed port used above. navigate and
    // list_terms must treat that as an empty registry: garage is not found, and the built-in nolt
    // is the one term left.
    testing::RegistryProcess down(sample_args({"--fault", "status=503"}));
    testing::TempHome home;
    testing::ScopedEnv env("VORN_REGISTRY_URL", down.base());
    const NavigateResult garage = navigate("garage");
    EXPECT_EQ(garage.hit.kind(), "not_found");
    EXPECT_EQ(navigate("nolt").hit.kind(), "term");
    const auto terms = list_terms();
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].term, "nolt");
}

}  // namespace
}  // namespace nolt
