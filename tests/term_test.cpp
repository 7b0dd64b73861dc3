/*
 * Holds the term parser and its helpers to expectations from a JSON case file, and adds direct
 * cases for raw text, tokenizing, UTF-8 repair and JSON output. The file is loaded once; its
 * "parse" section becomes one parameterized test per entry, while the other sections are looped
 * over inside single tests. The last test passes shared texts to the URL reader instead of the
 * term parser.
 */
#include "term.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "test_support.h"
#include "text.h"
#include "url.h"

namespace nolt {
namespace {

using testing::read_case_file;

// Loaded at first use, which is while the test parameters are generated and before a test body
// runs, so a missing file already fails there.
const Json& term_cases() {
    static const Json cases = read_case_file("terms.json");
    return cases;
}

std::vector<std::string> strings(const Json& array) { return array.get<std::vector<std::string>>(); }

// One reading of tests/cases/terms.json; the backend always answers "expect".
struct ParseCase {
    std::string input;
    Json expect;  // null: not a term request
};

// GoogleTest finds this by argument-dependent lookup and then shows just the input as the
// parameter, without the expected JSON.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.input; }

std::vector<ParseCase> parse_cases() {
    std::vector<ParseCase> out;
    for (const Json& c : term_cases().at("parse")) out.push_back({c.at("input"), c.at("expect")});
    return out;
}

// The leading :: matters: inside nolt, plain testing names nolt::testing, not GoogleTest's
// namespace.
class ParseTermInput : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTermInput, ReadsTheForms) {
    const ParseCase& c = GetParam();
    const auto parsed = parse_term_input(c.input);
    if (c.expect.is_null()) {
        // The streamed parsed->term is evaluated only if the expectation fails, which is when
        // parsed holds a value.
        EXPECT_FALSE(parsed.has_value()) << "term " << parsed->term;
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->raw, trim(c.input));
    EXPECT_EQ(parsed->term, c.expect.at("term"));
    EXPECT_EQ(parsed->query, c.expect.at("query"));
    EXPECT_EQ(to_string(parsed->form), c.expect.at("form"));
    EXPECT_EQ(parsed->stripped, strings(c.expect.at("stripped")));
    EXPECT_TRUE(is_valid_term(parsed->term));
}

INSTANTIATE_TEST_SUITE_P(SharedCases, ParseTermInput, ::testing::ValuesIn(parse_cases()));

TEST(TermWordLists, AreTheOnesTheInterfaceIsHeldTo) {
    const Json& words = term_cases().at("words");
    // Copies the views into strings so that the lists compare element by element, order included.
    const auto as_strings = [](std::span<const std::string_view> list) {
        return std::vector<std::string>(list.begin(), list.end());
    };
    EXPECT_EQ(as_strings(filler_words()), strings(words.at("filler")));
    EXPECT_EQ(as_strings(lead_words()), strings(words.at("lead")));
    EXPECT_EQ(as_strings(arrow_separators()), strings(words.at("arrows")));
}

TEST(TermHelpers, AnswerTheSharedCases) {
    const Json& cases = term_cases();
    // Each shared case is a pair of input c[0] and expected result c[1]. Here the result is an
    // object with rest and stripped; in the sections below it is compared directly.
    for (const Json& c : cases.at("stripLeadingFillers")) {
        const FillerStrip out = strip_leading_fillers(c[0].get<std::string>());
        EXPECT_EQ(out.rest, c[1].at("rest")) << c[0];
        EXPECT_EQ(out.stripped, strings(c[1].at("stripped"))) << c[0];
    }
    for (const Json& c : cases.at("cleanQuery")) EXPECT_EQ(clean_query(c[0].get<std::string>()), c[1]) << c[0];
    for (const Json& c : cases.at("normalizeTerm")) {
        EXPECT_EQ(normalize_term(c[0].get<std::string>()), c[1]) << c[0];
    }
    for (const Json& c : cases.at("isValidTerm")) EXPECT_EQ(is_valid_term(c[0].get<std::string>()), c[1]) << c[0];
    for (const Json& c : cases.at("urlencodingDecode")) {
        EXPECT_EQ(urlencoding_decode(c[0].get<std::string>()), c[1]) << c[0];
    }
}

TEST(ParseTermInputRaw, IsTheTrimmedInputAsTyped) {
    EXPECT_EQ(parse_term_input("\u3000  Hey Garage!  \t")->raw, "Hey Garage!");
    EXPECT_EQ(parse_term_input("Note: Buy Milk")->raw, "Note: Buy Milk");
}

TEST(Tokenize, SplitsAtUnicodeWhiteSpace) {
    // Tab, U+3000, U+00A0 and U+2028 separate words just as a space does, and runs of them give no
    // empty words. Punctuation stays attached, and the ill-formed byte FF stays inside its word.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {" \t ", {}},
        {"  a\tb\u3000c\u00A0d\u2028e ", {"a", "b", "c", "d", "e"}},
        {"Hey, Garage!", {"Hey,", "Garage!"}},
        {"x\xFFy z", {"x\xFFy", "z"}},
    };
    for (const auto& [in, words] : cases) EXPECT_EQ(tokenize(in), words) << in;
}

// Bytes that are not UTF-8 cannot stand in the shared JSON case file.
TEST(UrlencodingDecode, RepairsBrokenUtf8InTheInput) {
    EXPECT_EQ(urlencoding_decode("caf\xC3"), "caf\uFFFD");
    // Decoding and repair happen in one call: %41 and %42 become A and B, and the FF byte between
    // them becomes one U+FFFD.
    EXPECT_EQ(urlencoding_decode("%41\xFF%42"), "A\uFFFDB");
}

TEST(ParsedTermJson, WritesTheFiveKeysInOrder) {
    EXPECT_EQ(to_json(*parse_term_input("Hey garage, red car")).dump(),
              R"({"raw":"Hey garage, red car","term":"garage","query":"red car","form":"speech","stripped":["hey"]})");
    EXPECT_EQ(to_json(*parse_term_input("garage")).dump(),
              R"({"raw":"garage","term":"garage","query":"","form":"bare","stripped":[]})");
}

// The interface submits the bare term for a text that is the realm's own
// address; these cases hold its reading of "own address" to the backend's
// reading of addresses.
TEST(RealmOwnAddress, IsWhatTheBackendReadsAsTheRealmItself) {
    for (const Json& c : term_cases().at("remainder")) {
        const std::string text = c.at("text");
        SCOPED_TRACE(c.at("name").get<std::string>() + ": " + text);
        const auto url = normalize(text);
        // An address counts as the realm itself only with the root path and neither query nor
        // fragment. The comparison below works both ways, so texts marked as not the own address
        // must fail this condition.
        const bool realm_itself = url && url->scheme == UrlScheme::Vorn && url->label == c.at("term") &&
                                  url->path == "/" && !url->query && !url->fragment;
        EXPECT_EQ(realm_itself, c.at("ownAddress").get<bool>());
        if (c.at("ownAddress").get<bool>()) {
            EXPECT_EQ(c.at("remainder"), "") << "the realm itself asks nothing";
        }
    }
}

}  // namespace
}  // namespace nolt
