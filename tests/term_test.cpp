#include "term.h"
#include "text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nolt {
namespace {

struct Expected {
    std::string term;
    std::string query;
    TermForm form;
    std::vector<std::string> stripped;
};

struct ParseCase {
    std::string input;
    std::optional<Expected> expected;  // nothing: not a term request
};

const std::vector<ParseCase> kParseCases = {
    // Speech and bare.
    {"Hey garage, find me a used car please", Expected{"garage", "used car please", TermForm::Speech, {"hey"}}},
    {"please open garage", Expected{"open", "garage", TermForm::Speech, {"please"}}},
    {"my garage: tires", Expected{"my", "garage: tires", TermForm::Speech, {}}},
    {"garage, please", Expected{"garage", "", TermForm::Bare, {}}},
    {"garage?", Expected{"garage", "", TermForm::Bare, {}}},
    {"garage:", Expected{"garage", "", TermForm::Bare, {}}},
    {"  Hey Garage!  ", Expected{"garage", "", TermForm::Bare, {"hey"}}},
    {"hey garage, find me", Expected{"garage", "", TermForm::Bare, {"hey"}}},
    {"garage\u3000cheap\u00A0tires", Expected{"garage", "cheap tires", TermForm::Speech, {}}},
    {"ok so like, um garage: tires", Expected{"garage", "tires", TermForm::Speech, {"ok", "so", "like", "um"}}},
    {"Ma'am, garage tires", Expected{"garage", "tires", TermForm::Speech, {"ma'am"}}},
    {"a/b: c", Expected{"ab", "c", TermForm::Speech, {}}},
    // Arrow.
    {"Hey garage -> find a car?", Expected{"garage", "car", TermForm::Arrow, {"hey"}}},
    {"a => b -> c", Expected{"a", "c", TermForm::Arrow, {}}},
    {"garage \u2192 tires", Expected{"garage", "tires", TermForm::Arrow, {}}},
    {"garage => tires", Expected{"garage", "tires", TermForm::Arrow, {}}},
    {"garage \u2014> tires", Expected{"garage", "tires", TermForm::Arrow, {}}},
    {"garage \u2013> tires", Expected{"garage", "tires", TermForm::Arrow, {}}},
    {"garage -> ", Expected{"garage", "", TermForm::Arrow, {}}},
    {"Hey, could you garage shop -> 'the blue one'",
     Expected{"garage", "blue one", TermForm::Arrow, {"hey", "could", "you"}}},
    {"vorn://garage.vorn/?q=a->b", Expected{"garagevornqa", "b", TermForm::Arrow, {}}},
    {"note: a -> b", Expected{"note", "b", TermForm::Arrow, {}}},
    // A filler word standing alone before the arrow is the term itself.
    {"hey -> find tires", Expected{"hey", "tires", TermForm::Arrow, {}}},
    {"please, um -> x", Expected{"please", "x", TermForm::Arrow, {}}},
    // Vorn address.
    {"VORN://Garage.vorn/?prompt=red%20car&q=x", Expected{"garage", "red car", TermForm::Arrow, {}}},
    {"vorn://garage.vorn/?q=red+car", Expected{"garage", "red car", TermForm::Arrow, {}}},
    {"vorn://garage.vorn/?x&qq=1&q=red%20car#q=zz", Expected{"garage", "red car", TermForm::Arrow, {}}},
    {"vorn://garage.vorn/?q=the", Expected{"garage", "", TermForm::Bare, {}}},
    {"vorn://garage.vorn/shop?q=", Expected{"garage", "shop", TermForm::Arrow, {}}},
    {"vorn://garage.vorn/find/a/car", Expected{"garage", "find/a/car", TermForm::Arrow, {}}},
    {"vorn://garage.vorn//%C3%A9t%C3%A9#x", Expected{"garage", "\u00e9t\u00e9", TermForm::Arrow, {}}},
    {"vorn:my_realm", Expected{"my_realm", "", TermForm::Bare, {}}},
    {"vorn://garage.vorn.vorn", Expected{"garage", "", TermForm::Bare, {}}},
    {"vorn://a.b.vorn", Expected{"ab", "", TermForm::Bare, {}}},
    {"vorn:// Garage.. ?prompt=find+me+tires", Expected{"garage", "tires", TermForm::Arrow, {}}},
    // Colon.
    {"note: buy milk", Expected{"note", "buy milk", TermForm::Colon, {}}},
    {"garage:find cheap tires!", Expected{"garage", "cheap tires", TermForm::Colon, {}}},
    // Not a term request.
    {"", std::nullopt},
    {" \u3000 ", std::nullopt},
    {"hey, um, please", std::nullopt},
    {"-> cars", std::nullopt},
    {"?? -> x", std::nullopt},
    {"9lives -> x", std::nullopt},
    {"http://x -> y", std::nullopt},
    {"HTTPS://shop.test: y", std::nullopt},
    {"ftp://files", std::nullopt},
    {"9lives", std::nullopt},
    {"vorn://9lives.vorn/?q=a", std::nullopt},
    {"vorn://", std::nullopt},
    {"!!!", std::nullopt},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ParseTermInput : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTermInput, ReadsTheForms) {
    const ParseCase& c = GetParam();
    const auto parsed = parse_term_input(c.input);
    if (!c.expected) {
        EXPECT_FALSE(parsed.has_value()) << "term " << parsed->term;
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->raw, trim(c.input));
    EXPECT_EQ(parsed->term, c.expected->term);
    EXPECT_EQ(parsed->query, c.expected->query);
    EXPECT_EQ(to_string(parsed->form), to_string(c.expected->form));
    EXPECT_EQ(parsed->stripped, c.expected->stripped);
    EXPECT_TRUE(is_valid_term(parsed->term));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ParseTermInput, ::testing::ValuesIn(kParseCases));

TEST(ParseTermInputRaw, IsTheTrimmedInputAsTyped) {
    EXPECT_EQ(parse_term_input("\u3000  Hey Garage!  \t")->raw, "Hey Garage!");
    EXPECT_EQ(parse_term_input("Note: Buy Milk")->raw, "Note: Buy Milk");
}

TEST(Tokenize, SplitsAtUnicodeWhiteSpace) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {" \t ", {}},
        {"  a\tb\u3000c\u00A0d\u2028e ", {"a", "b", "c", "d", "e"}},
        {"Hey, Garage!", {"Hey,", "Garage!"}},
        {"x\xFFy z", {"x\xFFy", "z"}},
    };
    for (const auto& [in, words] : cases) EXPECT_EQ(tokenize(in), words) << in;
}

TEST(StripLeadingFillers, DropsOnlyLeadingFillerWords) {
    struct Case {
        std::string in;
        std::string rest;
        std::vector<std::string> stripped;
    };
    const std::vector<Case> cases = {
        {"Hey, um, GARAGE please!!", "GARAGE please", {"hey", "um"}},
        {"please?", "", {"please"}},
        {"garage hey", "garage hey", {}},
        {"  so   like\u3000garage  now ", "garage now", {"so", "like"}},
        {"MA'AM; excuse me: garage", "garage", {"ma'am", "excuse", "me"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const FillerStrip out = strip_leading_fillers(c.in);
        EXPECT_EQ(out.rest, c.rest) << c.in;
        EXPECT_EQ(out.stripped, c.stripped) << c.in;
    }
}

TEST(CleanQuery, DropsQuotesLeadWordsAndSentenceMarks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'", ""},
        {"\"", ""},
        {"'the blue one'", "blue one"},
        {"'Car'", "Car"},
        {"\" for me \"", ""},
        {"'unbalanced", "'unbalanced"},
        {"find. me, a car!!!", "car"},
        {"?", ""},
        {"the ? thing", "? thing"},
        {"find a car to buy", "car to buy"},
        {"  Red   Car?! ", "Red Car"},
        {"Show\u3000me\u00A0tires", "tires"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clean_query(in), out) << in;
}

TEST(NormalizeTerm, KeepsOnlyTermCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Vorn://Garage.Vorn  ", "garage"},
        {"ga rage!", "garage"},
        {"caf\u00e9", "caf"},
        {"My_Realm-1", "my_realm-1"},
        {"a.vorn.vorn", "avorn"},
        {"vorn://", ""},
        {"!!!", ""},
        {"\u3000x\u3000", "x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_term(in), out) << in;
}

TEST(IsValidTerm, NeedsALeadingLetterAndAtMost63Characters) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {std::string(63, 'a'), true}, {std::string(64, 'a'), false}, {"", false}, {"9lives", false},
        {"_x", false},  {"-x", false}, {"x_", true}, {"x-", true}, {"a", true}, {"a9_-b", true},
        {"A", false},   {"a.b", false}, {"a b", false}, {"caf\u00e9", false},
    };
    for (const auto& [in, valid] : cases) EXPECT_EQ(is_valid_term(in), valid) << in;
}

TEST(UrlencodingDecode, DecodesEscapesAndRepairsBrokenUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a%2", "a%2"},
        {"%4g", "%4g"},
        {"a+b%21", "a b!"},
        {"%", "%"},
        {"%%41", "%A"},
        {"%20%2b%2B", " ++"},
        {"%C3%A9t%c3%a9", "\u00e9t\u00e9"},
        {"%FF", "\uFFFD"},
        {"%E2%82", "\uFFFD"},
        {"%E2%82%41", "\uFFFDA"},
        {"%F0%80%80", "\uFFFD\uFFFD\uFFFD"},
        {"%C0%AF", "\uFFFD\uFFFD"},
        {"%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},
        {"caf\xC3", "caf\uFFFD"},
        {"%F0%9F%98%80", "\U0001F600"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(urlencoding_decode(in), out) << in;
}

TEST(ParsedTermJson, WritesTheFiveKeysInOrder) {
    EXPECT_EQ(to_json(*parse_term_input("Hey garage, red car")).dump(),
              R"({"raw":"Hey garage, red car","term":"garage","query":"red car","form":"speech","stripped":["hey"]})");
    EXPECT_EQ(to_json(*parse_term_input("garage")).dump(),
              R"({"raw":"garage","term":"garage","query":"","form":"bare","stripped":[]})");
}

}  // namespace
}  // namespace nolt
