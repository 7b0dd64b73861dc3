/*
 * Tests the pieces from which the Content-Security-Policy is made: the SHA-256 digest in base64,
 * the hashes of a document's inline scripts, the registry's origin and the final joining of
 * directives. The digest is checked first against fixed values, because the inline script cases
 * compute their expected hashes with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csp.h"

namespace nolt::shell {
namespace {

using Strings = std::vector<std::string>;

TEST(Sha256Base64, KnownVectors) {
    EXPECT_EQ(sha256_base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(sha256_base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

struct HashCase {
    const char* name;
    std::string html;
    Strings hashed_bodies;  // the exact bytes each expected hash covers
};

class InlineScripts : public ::testing::TestWithParam<HashCase> {};

// Expected sources are built from the listed bodies, so this tests which bytes are picked and in
// what order, not the digest itself.
TEST_P(InlineScripts, HashExactlyTheInlineBodies) {
    Strings expected;
    for (const std::string& body : GetParam().hashed_bodies) expected.push_back("'sha256-" + sha256_base64(body) + "'");
    EXPECT_EQ(inline_script_hashes(GetParam().html), expected);
}

// A body is hashed with its newlines and spaces intact. A script with src in either case is
// skipped, while data-src does not count as src; longer element names and a script that is never
// closed yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, InlineScripts,
    ::testing::Values(
        HashCase{"one", "<head><script>\n  a();\n</script></head>", {"\n  a();\n"}},
        HashCase{"external_skipped", R"(<script type="module" src="/x.js"></script><script>b()</script>)", {"b()"}},
        HashCase{"src_uppercase_skipped", R"(<SCRIPT SRC="/x.js"></SCRIPT>)", {}},
        HashCase{"data_src_is_not_src", R"(<script data-src="x">c()</script>)", {"c()"}},
        HashCase{"two_in_order", "<script>1</script><p></p><script type=\"text/javascript\">2</script>", {"1", "2"}},
        HashCase{"other_element", "<scripts>no</scripts><script-x>no</script-x>", {}},
        HashCase{"unterminated", "<script>never closed", {}}, HashCase{"none", "<html><body>hi</body></html>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OriginCase {
    const char* base;
    std::optional<std::string> origin;
};

class RegistryOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(RegistryOrigin, FromBaseUrl) {
    const auto origin = registry_origin(GetParam().base);
    // Drops the error text, so a refused base is compared simply as nullopt.
    EXPECT_EQ(origin ? std::optional(*origin) : std::nullopt, GetParam().origin);
}

// The host is lower-cased, the port kept, and path and query dropped. Plain http, a missing
// scheme, an empty host and a user name are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryOrigin,
    ::testing::Values(OriginCase{"https://registry.vorn.network", "https://registry.vorn.network"},
                      OriginCase{"https://Registry.Example.org:8443/api/", "https://registry.example.org:8443"},
                      OriginCase{"HTTPS://x.org?q", "https://x.org"}, OriginCase{"http://x.org", std::nullopt},
                      OriginCase{"https://", std::nullopt}, OriginCase{"https://user@x.org", std::nullopt},
                      OriginCase{"x.org", std::nullopt}));

// The {registry-origin} placeholder is replaced by the second argument, and the hashes follow the
// existing sources of default-src.
TEST(BuildCsp, JoinsDirectivesAndPutsHashesIntoDefaultSrc) {
    const std::vector<CspDirective> directives{{"default-src", {"'self'"}},
                                               {"img-src", {"'self'", "data:", "https:"}},
                                               {"connect-src", {"'self'", "{registry-origin}", "ipc:"}}};
    EXPECT_EQ(build_csp(directives, "https://r.example", {"'sha256-A'", "'sha256-B'"}),
              "default-src 'self' 'sha256-A' 'sha256-B'; img-src 'self' data: https:; "
              "connect-src 'self' https://r.example ipc:");
}

// A script-src overrides default-src for scripts, so hashes left in default-src would have no
// effect.
TEST(BuildCsp, PrefersScriptSrcForHashesWhenPresent) {
    const std::vector<CspDirective> directives{{"default-src", {"'self'"}}, {"script-src", {"'self'"}}};
    EXPECT_EQ(build_csp(directives, "https://r", {"'sha256-A'"}), "default-src 'self'; script-src 'self' 'sha256-A'");
}

TEST(BuildCsp, WithoutHashes) {
    EXPECT_EQ(build_csp({{"default-src", {"'self'"}}}, "https://r", {}), "default-src 'self'");
}

}  // namespace
}  // namespace nolt::shell
