#include "text.h"

#include <gtest/gtest.h>

namespace nolt {
namespace {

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
    EXPECT_FALSE(iequals_ascii("É", "é"));
    EXPECT_TRUE(starts_with_ascii_ci("HTTPS://x", "https://"));
    EXPECT_FALSE(starts_with_ascii_ci("http", "https"));
}

TEST(Utf8, RejectsIllFormedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain é → 𝄞"));
    for (const std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80", "\xe2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << ::testing::PrintToString(bad);
    }
    const auto arrow = decode_utf8("→", 0);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->cp, U'→');
    EXPECT_EQ(arrow->length, 3u);
}

}  // namespace
}  // namespace nolt
