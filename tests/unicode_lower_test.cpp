/*
 * Feeds pairs of input and expected text through unicode_lower and compares the results byte for
 * byte. Each row becomes a test of its own, so a failure names the rule that broke. The rows cover
 * mappings that change length, letters beyond ASCII, the context rule for sigma and malformed
 * bytes.
 */
#include "unicode_lower.h"

#include <gtest/gtest.h>

#include <string>

namespace nolt {
namespace {

struct LowerCase {
    const char* name;
    std::string in;
    std::string out;
};

class UnicodeLower : public ::testing::TestWithParam<LowerCase> {};

TEST_P(UnicodeLower, FullMapping) { EXPECT_EQ(unicode_lower(GetParam().in), GetParam().out) << GetParam().name; }

// Sigma becomes the final form U+03C2 only when a letter precedes it and none follows, looking
// past an apostrophe: A'Σ ends in the final form, 1Σ does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodeLower,
    ::testing::Values(LowerCase{"ascii", "Garage-9 LIVES", "garage-9 lives"},
                      LowerCase{"latin", "\u00c5NGSTR\u00d6M", "\u00e5ngstr\u00f6m"},
                      LowerCase{"dotted capital I keeps its dot", "\u0130stanbul", "i\u0307stanbul"},
                      LowerCase{"titlecase digraph", "\u01c5", "\u01c6"}, LowerCase{"kelvin sign", "\u212a", "k"},
                      LowerCase{"circled letter", "\u24b6", "\u24d0"},
                      LowerCase{"outside the basic plane", "\U00010400", "\U00010428"},
                      LowerCase{"sigma alone", "\u03a3", "\u03c3"},
                      LowerCase{"sigma ending a word", "\u039f\u0394\u039f\u03a3 x", "\u03bf\u03b4\u03bf\u03c2 x"},
                      LowerCase{"sigma inside a word", "\u03a3\u0391\u03a3\u0391", "\u03c3\u03b1\u03c3\u03b1"},
                      LowerCase{"sigma after apostrophe", "A'\u03a3", "a'\u03c2"},
                      LowerCase{"sigma before ignorable then letter", "A\u03a3'B", "a\u03c3'b"},
                      LowerCase{"sigma before ignorable at end", "A\u03a3'", "a\u03c2'"},
                      LowerCase{"sigma after digit", "1\u03a3", "1\u03c3"},
                      LowerCase{"lower case unchanged", "\u00e9t\u00e9", "\u00e9t\u00e9"},
                      LowerCase{"stray bytes kept",
                                "\xff"
                                "AB\xc3",
                                "\xff"
                                "ab\xc3"},
                      LowerCase{"empty", "", ""}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "kelvin sign" becomes
        // "kelvin_sign". Two rows must not come out alike.
        std::string name;
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

}  // namespace
}  // namespace nolt
