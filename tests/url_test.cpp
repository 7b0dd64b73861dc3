#include "url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nolt {
namespace {

using std::nullopt;

struct Accepted {
    std::string input;
    UrlScheme scheme;
    std::string label;
    std::string host;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    std::string display;
};

const std::string k63(63, 'a');
const std::string k64(64, 'a');

const std::vector<Accepted> kAccepted = {
    {"  Garage  ", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"vorn:garage", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"Vorn:Garage", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage.", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage...", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage.vorn.", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"\u3000garage\u00A0\u2028", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt,
     "vorn://garage.vorn/"},
    {"VORN://Garage.VORN/Shop?x=1#top", UrlScheme::Vorn, "garage", "garage.vorn", "/Shop", "x=1", "top",
     "vorn://garage.vorn/Shop?x=1#top"},
    {"9lives", UrlScheme::Vorn, "9lives", "9lives.vorn", "/", nullopt, nullopt, "vorn://9lives.vorn/"},
    {"a", UrlScheme::Vorn, "a", "a.vorn", "/", nullopt, nullopt, "vorn://a.vorn/"},
    {"my-realm", UrlScheme::Vorn, "my-realm", "my-realm.vorn", "/", nullopt, nullopt, "vorn://my-realm.vorn/"},
    {k63, UrlScheme::Vorn, k63, k63 + ".vorn", "/", nullopt, nullopt, "vorn://" + k63 + ".vorn/"},
    {"garage?", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage#", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage? \t#\u3000", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, nullopt, "vorn://garage.vorn/"},
    {"garage ? q", UrlScheme::Vorn, "garage", "garage.vorn", "/", "q", nullopt, "vorn://garage.vorn/?q"},
    {"garage?  x=1  #  top ", UrlScheme::Vorn, "garage", "garage.vorn", "/", "x=1", "top",
     "vorn://garage.vorn/?x=1#top"},
    // The fragment is cut first, so a "?" inside it belongs to it.
    {"garage#a?b", UrlScheme::Vorn, "garage", "garage.vorn", "/", nullopt, "a?b", "vorn://garage.vorn/#a?b"},
    {"garage?a/b#c", UrlScheme::Vorn, "garage", "garage.vorn", "/", "a/b", "c", "vorn://garage.vorn/?a/b#c"},
    {"garage//x", UrlScheme::Vorn, "garage", "garage.vorn", "//x", nullopt, nullopt, "vorn://garage.vorn//x"},
    {"garage/a b", UrlScheme::Vorn, "garage", "garage.vorn", "/a b", nullopt, nullopt, "vorn://garage.vorn/a b"},
    {"garage/./../x%20", UrlScheme::Vorn, "garage", "garage.vorn", "/./../x%20", nullopt, nullopt,
     "vorn://garage.vorn/./../x%20"},
    {"vorn://garage.vorn/?u=https://x", UrlScheme::Vorn, "garage", "garage.vorn", "/", "u=https://x", nullopt,
     "vorn://garage.vorn/?u=https://x"},
    {"vorn:// garage /x", UrlScheme::Vorn, "garage", "garage.vorn", "/x", nullopt, nullopt, "vorn://garage.vorn/x"},
    {"HTTPS://Shop.Test", UrlScheme::Https, "", "Shop.Test", "/", nullopt, nullopt, "https://Shop.Test/"},
    {"https://shop.test?x", UrlScheme::Https, "", "shop.test", "/", "x", nullopt, "https://shop.test/?x"},
    {"https://shop.test/x", UrlScheme::Https, "", "shop.test", "/x", nullopt, nullopt, "https://shop.test/x"},
    {"http://Host:8080/p", UrlScheme::Http, "", "Host:8080", "/p", nullopt, nullopt, "http://Host:8080/p"},
    {"http://user@h_st!/p?q= 1 #f", UrlScheme::Http, "", "user@h_st!", "/p", "q= 1", "f",
     "http://user@h_st!/p?q= 1#f"},
    {"http://shop.test#?x", UrlScheme::Http, "", "shop.test", "/", nullopt, "?x", "http://shop.test/#?x"},
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class NormalizeAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(NormalizeAccepts, BuildsTheWholeRecord) {
    const Accepted& c = GetParam();
    const auto url = normalize(c.input);
    ASSERT_TRUE(url.has_value()) << to_string(url.error());
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->label, c.label);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->path, c.path);
    EXPECT_EQ(url->query, c.query);
    EXPECT_EQ(url->fragment, c.fragment);
    EXPECT_EQ(url->display, c.display);
}

INSTANTIATE_TEST_SUITE_P(Examples, NormalizeAccepts, ::testing::ValuesIn(kAccepted));

struct Refused {
    std::string input;
    std::string error;
};

const std::vector<Refused> kRefused = {
    {"", "empty address"},
    {"   ", "empty address"},
    {"\t\u3000\u00A0\u2028", "empty address"},
    {"http:", "missing host"},
    {"HTTPS:", "missing host"},
    {"https://", "missing host"},
    {"https://?q", "missing host"},
    {"http:///x", "missing host"},
    {"vorn://", "missing host"},
    {"vorn:", "missing host"},
    {"vorn:/x", "missing host"},
    {"vorn://  ", "missing host"},
    {"...", "missing host"},
    {"?q=1", "missing host"},
    {"http:x", "invalid address: http:x"},
    {"localhost:8080", "invalid address: localhost:8080"},
    {"user@garage", "invalid address: user@garage"},
    // The address check comes before the name check.
    {"a.b:1", "invalid address: a.b:1"},
    {"vorn://Host:1../p", "invalid address: Host:1"},
    {"a.b.vorn", "invalid VORN name: a.b.vorn"},
    {"shop.test", "invalid VORN name: shop.test"},
    {"My_Realm", "invalid VORN name: My_Realm"},
    {"  Bad_Name... ", "invalid VORN name: Bad_Name"},
    {".vorn", "invalid VORN name: .vorn"},
    {"garage.vorn.vorn", "invalid VORN name: garage.vorn.vorn"},
    {k64, "invalid VORN name: " + k64},
    {"-garage", "invalid VORN name: -garage"},
    {"garage-", "invalid VORN name: garage-"},
    {"caf\u00e9", "invalid VORN name: caf\u00e9"},
    {"ga rage", "invalid VORN name: ga rage"},
    {"ftp://files", "unsupported scheme: ftp"},
    {"FTP://files", "unsupported scheme: FTP"},
    {"://x", "unsupported scheme: "},
    // The first "://" anywhere decides what the scheme is.
    {"garage.vorn/?u=https://x", "unsupported scheme: garage.vorn/?u=https"},
};

void PrintTo(const Refused& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class NormalizeRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(NormalizeRefuses, WithTheDisplayText) {
    const auto url = normalize(GetParam().input);
    ASSERT_FALSE(url.has_value()) << url->display;
    EXPECT_EQ(to_string(url.error()), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Examples, NormalizeRefuses, ::testing::ValuesIn(kRefused));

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

TEST(VornUrlJson, WritesEveryKeyInOrderWithNulls) {
    const auto plain = normalize("garage");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(to_json(*plain).dump(),
              R"({"scheme":"vorn","label":"garage","host":"garage.vorn","path":"/","query":null,)"
              R"("fragment":null,"display":"vorn://garage.vorn/"})");
    const auto web = normalize("HTTP://Shop.Test/a?b#c");
    ASSERT_TRUE(web.has_value());
    EXPECT_EQ(to_json(*web).dump(),
              R"({"scheme":"http","label":"","host":"Shop.Test","path":"/a","query":"b",)"
              R"("fragment":"c","display":"http://Shop.Test/a?b#c"})");
}

}  // namespace
}  // namespace nolt
