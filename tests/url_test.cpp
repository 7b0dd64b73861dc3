/*
 * Checks how typed addresses become URL records, and the text, JSON and percent-encoding helpers
 * around them. The cases for normalize come from a JSON file and run as one test per address,
 * while the remaining tests keep their tables inline. Refusals are compared through to_string and
 * records through to_json, so the exact wording and field values are part of what is fixed here.
 */
#include "url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace nolt {
namespace {

using std::nullopt;

// One address of tests/cases/urls.json; the backend always answers "expect".
struct UrlCase {
    std::string input;
    Json expect;  // the whole record, or {"error": text}
};

// GoogleTest finds this by argument-dependent lookup and then shows a failing case by its address
// alone.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.input; }

std::vector<UrlCase> url_cases() {
    const Json file = testing::read_case_file("urls.json");
    std::vector<UrlCase> out;
    for (const Json& c : file.at("normalize")) {
        out.push_back({c.at("input"), c.at("expect")});
    }
    return out;
}

class Normalize : public ::testing::TestWithParam<UrlCase> {};

TEST_P(Normalize, BuildsTheRecordOrRefusesWithTheDisplayText) {
    const UrlCase& c = GetParam();
    const auto url = normalize(c.input);
    if (c.expect.contains("error")) {
        // The streamed part is evaluated only when the assertion fails, which is when url holds a
        // value, so there is a display text to read.
        ASSERT_FALSE(url.has_value()) << url->display;
        EXPECT_EQ(to_string(url.error()), c.expect.at("error"));
        return;
    }
    ASSERT_TRUE(url.has_value()) << to_string(url.error());
    EXPECT_EQ(to_json(*url), c.expect);
}

INSTANTIATE_TEST_SUITE_P(SharedCases, Normalize, ::testing::ValuesIn(url_cases()));

TEST(NormalizeVornWithScheme, ReadsTheRestAsAVornAddressEvenWithAWebLookingPrefix) {
    const auto url = normalize_vorn_with_scheme("  Garage.vorn/x?q#f ");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->display, "vorn://garage.vorn/x?q#f");
    EXPECT_EQ(to_string(normalize_vorn_with_scheme("http://x").error()), "invalid address: http:");
    EXPECT_EQ(to_string(normalize_vorn_with_scheme(" ").error()), "missing host");
}

TEST(UrlErrorText, CarriesTheTypedDetail) {
    const std::vector<std::pair<UrlError, std::string>> cases = {
        {{UrlErrorKind::EmptyAddress, ""}, "empty address"},
        {{UrlErrorKind::UnsupportedScheme, "Gopher"}, "unsupported scheme: Gopher"},
        {{UrlErrorKind::InvalidVornName, "A.b"}, "invalid VORN name: A.b"},
        {{UrlErrorKind::MissingHost, ""}, "missing host"},
        {{UrlErrorKind::InvalidAddress, "h:1"}, "invalid address: h:1"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

// Dot segments, doubled slashes and escapes pass through untouched: "/a/../b" stays as it is, and
// "a%20b" only gains a slash.
TEST(NormalizePath, OnlyEnsuresTheLeadingSlash) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/"}, {"/", "/"}, {"x", "/x"}, {"/a/../b", "/a/../b"}, {"//x", "//x"}, {"a%20b", "/a%20b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(FormatDisplay, AppendsQueryAndFragmentOnlyWhenPresent) {
    EXPECT_EQ(format_display(UrlScheme::Vorn, "a.vorn", "/", nullopt, nullopt), "vorn://a.vorn/");
    EXPECT_EQ(format_display(UrlScheme::Http, "H", "/p", "q", nullopt), "http://H/p?q");
    EXPECT_EQ(format_display(UrlScheme::Https, "h", "/", nullopt, "f"), "https://h/#f");
    EXPECT_EQ(format_display(UrlScheme::Https, "h", "/", "", ""), "https://h/?#");
}

// Comparing the dumped text rather than JSON values makes the key order count too.
TEST(VornUrlJson, WritesEveryKeyInOrderWithNulls) {
    const auto plain = normalize("garage");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(to_json(*plain).dump(),
              R"({"scheme":"vorn","label":"garage","host":"garage.vorn","path":"/","query":null,)"
              R"("fragment":null,"display":"vorn://garage.vorn/"})");
    const auto web = normalize("HTTP://Shop.Test/a?b#c");
    ASSERT_TRUE(web.has_value());
    EXPECT_EQ(to_json(*web).dump(), R"({"scheme":"http","label":"","host":"Shop.Test","path":"/a","query":"b",)"
                                    R"("fragment":"c","display":"http://Shop.Test/a?b#c"})");
}

struct EncodeCase {
    const char* name;
    std::string text;
    std::string unreserved;     // with kUnreservedMarks
    std::string uri_component;  // with kUriComponentMarks
};

TEST(PercentEncode, KeepsOnlyAlphanumericsAndTheSetsMarks) {
    // The string with a nul byte is given its length, 3, because a plain literal would end at the
    // nul and lose the last two bytes.
    const std::vector<EncodeCase> cases = {
        {"letters and digits kept", "AZaz09", "AZaz09", "AZaz09"},
        {"marks both sets keep", "-._~", "-._~", "-._~"},
        {"marks only encodeURIComponent keeps", "!*'()", "%21%2A%27%28%29", "!*'()"},
        {"space never a plus", "a b+c", "a%20b%2Bc", "a%20b%2Bc"},
        {"delimiters escaped", "/?#&=%:@", "%2F%3F%23%26%3D%25%3A%40", "%2F%3F%23%26%3D%25%3A%40"},
        {"each byte of a non-ASCII character, upper-case hex", "\u00e9\u6f22", "%C3%A9%E6%BC%A2", "%C3%A9%E6%BC%A2"},
        {"control, nul and high bytes", std::string("\n\0\xff", 3), "%0A%00%FF", "%0A%00%FF"},
        {"empty", "", "", ""},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(percent_encode(c.text, kUnreservedMarks), c.unreserved);
        EXPECT_EQ(percent_encode(c.text, kUriComponentMarks), c.uri_component);
    }
}

}  // namespace
}  // namespace nolt
