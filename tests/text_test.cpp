/*
 * Tests the text helpers: trimming, ASCII-only case handling, UTF-8 checking, decoding, repair and
 * cutting, and the rule for labels that may name a folder. Nearly everything is a table of inputs
 * and expected results, with no state carried from one case to the next. The repair cases are also
 * run through the JSON library, which must produce the same text.
 */
#include "text.h"

#include <gtest/gtest.h>

#include "json.h"

namespace nolt {
namespace {

// White space inside the text stays, as in "a b". The last entry is the first two bytes of the
// three-byte ideographic space, so trimming has to recognise whole characters and not single
// bytes.
TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"   ", ""},
        {" a ", "a"},
        {"\t\n\v\f\r a b \r\n", "a b"},
        {"\u3000garage\u3000", "garage"},
        {"\u00a0x\u00a0", "x"},
        {"\u2028\u2029x\u202f\u205f", "x"},
        {"\u1680\u2000\u200ax\u0085", "x"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
        {"\ufeffx", "\ufeffx"},
        {"é ", "é"},
        {" \xff ", "\xff"},  // ill-formed bytes stay
        {"\xe3\x80", "\xe3\x80"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(trim(input), expected) << input;
}

TEST(AsciiLower, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(ascii_lower("GaRaGe-9_ÉÀ"), "garage-9_ÉÀ");
    EXPECT_TRUE(iequals_ascii("VORN", "vorn"));
    // The two letters differ only in case, but outside ASCII, so they must count as different.
    EXPECT_FALSE(iequals_ascii("É", "é"));
    EXPECT_TRUE(starts_with_ascii_ci("HTTPS://x", "https://"));
    // The text is shorter than the prefix, which must give false and not a comparison past its
    // end.
    EXPECT_FALSE(starts_with_ascii_ci("http", "https"));
}

TEST(Utf8, RejectsIllFormedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain é → 𝄞"));
    // In order: an overlong form of the slash, a surrogate, a value past U+10FFFF, a continuation
    // byte on its own and a three-byte sequence missing its last byte.
    for (const std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "\xe2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(bad);
    }
    const auto arrow = decode_utf8("→", 0);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->cp, U'→');
    EXPECT_EQ(arrow->length, 3u);
}

struct RepairCase {
    const char* name;
    std::string bytes;
    std::string repaired;
};

// Bytes that begin a valid sequence but break off share one mark; a bad byte that begins nothing
// gets its own. So F0 9D 84 gives one mark, while ED A0 80 gives three, because A0 may not follow
// ED. In the last case F1 80 80, E1 80 and C2 give one mark each before the b. Letters after an
// escape are written as \x62 and the like where a plain b would be read as another hex digit.
const std::vector<RepairCase>& repair_cases() {
    static const std::vector<RepairCase> cases = {
        {"well-formed text unchanged", "plain é → 𝄞", "plain é → 𝄞"},
        {"empty", "", ""},
        {"lone continuation byte", "a\x80\x62", "a\uFFFDb"},
        {"byte never in UTF-8", "\xFF\xFE", "\uFFFD\uFFFD"},
        {"overlong two-byte lead", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lead byte past F4", "\xF5\x80", "\uFFFD\uFFFD"},
        {"cut at the end, one mark", "caf\xC3", "caf\uFFFD"},
        {"cut four-byte start, one mark", "x\xF0\x9D\x84", "x\uFFFD"},
        {"cut sequence does not swallow the next character", "\xE2\x82\x41", "\uFFFDA"},
        // The Unicode standard's own example of replacing maximal subparts.
        {"maximal subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
    };
    return cases;
}

// The JSON library's replacing dump makes the same choice, so text repaired
// either way reads the same on every page.
TEST(Utf8Repair, ReplacesEachLongestBrokenStartWithOneMarkAsTheJsonLibraryDoes) {
    for (const RepairCase& c : repair_cases()) {
        SCOPED_TRACE(c.name);
        const std::string repaired = to_valid_utf8(c.bytes);
        EXPECT_EQ(repaired, c.repaired);
        EXPECT_TRUE(is_valid_utf8(repaired));
        // Repair must change the text exactly when it was ill-formed.
        EXPECT_EQ(is_valid_utf8(c.bytes), repaired == c.bytes);
        // The replace handler is needed because the default one throws on ill-formed UTF-8.
        // Parsing the dump again takes off the quotes and escapes, so the plain texts can be
        // compared.
        const std::string dumped = Json(c.bytes).dump(-1, ' ', false, Json::error_handler_t::replace);
        EXPECT_EQ(Json::parse(dumped).get<std::string>(), repaired);
    }
}

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
    struct Case {
        const char* name;
        std::string_view s;
        // A limit in bytes, not characters. With "ab" and a two-byte letter, a limit of 3 falls
        // inside the letter, so the cut moves back to 2.
        std::size_t bytes;
        std::string_view prefix;
    };
    const Case cases[] = {
        {"short enough stays whole", "abc", 5, "abc"},
        {"ASCII cut at the limit", "abcdef", 4, "abcd"},
        {"a two-byte character is not split", "ab\xc3\xa9", 3, "ab"},
        {"it fits just at the limit", "ab\xc3\xa9z", 4, "ab\xc3\xa9"},
        {"a four-byte character is dropped whole", "a\xf0\x9f\x98\x80", 3, "a"},
        {"nothing fits", "\xe2\x86\x92", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_prefix(c.s, c.bytes), c.prefix);
    }
}

struct LabelCase {
    // Becomes part of the GoogleTest test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* label;
    bool storage;
};

class StorageLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(StorageLabels, OnlyPlainLabelsNameAFolder) { EXPECT_EQ(is_storage_label(GetParam().label), GetParam().storage); }

// The two long labels at the end differ only in length and stand on either side of the limit. The
// lambda names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Table, StorageLabels,
    ::testing::Values(LabelCase{"plain", "atlas", true}, LabelCase{"digits_and_hyphen", "lab-2", true},
                      LabelCase{"underscore", "my_realm", true}, LabelCase{"empty", "", false},
                      LabelCase{"dot", ".", false}, LabelCase{"dot_dot", "..", false}, LabelCase{"slash", "a/b", false},
                      LabelCase{"upper_case", "Atlas", false}, LabelCase{"leading_hyphen", "-lab", false},
                      LabelCase{"space", "a b", false}, LabelCase{"non_ascii", "caf\xc3\xa9", false},
                      LabelCase{"leading_underscore", "_a", false}, LabelCase{"newline", "a\n= 1", false},
                      LabelCase{"too_long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
                      LabelCase{"longest", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A NUL inside a label would end the path early.
TEST(StorageLabels, RefusesANulInside) { EXPECT_FALSE(is_storage_label(std::string_view("a\0b", 3))); }

}  // namespace
}  // namespace nolt
