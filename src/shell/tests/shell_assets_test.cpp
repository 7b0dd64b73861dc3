#include <gtest/gtest.h>

#include <string>

#include "assets.h"
#include "csp.h"
#include "defaults.h"
#include "embedded.h"

namespace nolt::shell {
namespace {

struct MimeCase {
    const char* path;
    const char* mime;
};

class MimeTypes : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypes, ByExtension) { EXPECT_EQ(mime_type_for(GetParam().path), GetParam().mime); }

// The upper-case .MJS and .PNG rows show that case is ignored. A name without a dot, a leading dot
// (".hidden") and a dot in a directory ("dir.v2/file") do not count as extensions, and an unlisted
// one such as .exe also falls back to octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Table, MimeTypes,
    ::testing::Values(MimeCase{"index.html", "text/html; charset=utf-8"},
                      MimeCase{"assets/index-Ab12.js", "text/javascript; charset=utf-8"},
                      MimeCase{"assets/chunk.MJS", "text/javascript; charset=utf-8"},
                      MimeCase{"assets/index.css", "text/css; charset=utf-8"}, MimeCase{"favicon.svg", "image/svg+xml"},
                      MimeCase{"favicon.ico", "image/x-icon"}, MimeCase{"icons/a.PNG", "image/png"},
                      MimeCase{"fonts/x.woff2", "font/woff2"}, MimeCase{"data.json", "application/json"},
                      MimeCase{"app.wasm", "application/wasm"}, MimeCase{"README", "application/octet-stream"},
                      MimeCase{".hidden", "application/octet-stream"},
                      MimeCase{"dir.v2/file", "application/octet-stream"},
                      MimeCase{"x.exe", "application/octet-stream"}));

// `key` is nullopt where the path must be refused, which differs from a valid key that no asset
// has.
struct KeyCase {
    const char* uri_path;
    std::optional<std::string> key;
};

class AssetKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AssetKeys, FromRequestPath) { EXPECT_EQ(asset_key_for(GetParam().uri_path), GetParam().key); }

// An empty path or one ending in a slash gets index.html, and the query and fragment are cut off.
// Dot segments are refused even when they would stay inside the root ("/assets/../index.html") or
// are escaped ("%2e%2e"), as are broken escapes, an escaped zero byte and backslashes.
INSTANTIATE_TEST_SUITE_P(
    Table, AssetKeys,
    ::testing::Values(KeyCase{"", "index.html"}, KeyCase{"/", "index.html"}, KeyCase{"/index.html", "index.html"},
                      KeyCase{"/assets/a.js", "assets/a.js"}, KeyCase{"/assets/a.js?v=1#x", "assets/a.js"},
                      KeyCase{"/sub/", "sub/index.html"}, KeyCase{"/a%20b.png", "a b.png"}, KeyCase{"//x.js", "x.js"},
                      KeyCase{"/../secret", std::nullopt}, KeyCase{"/assets/../index.html", std::nullopt},
                      KeyCase{"/%2e%2e/x", std::nullopt}, KeyCase{"/./x", std::nullopt}, KeyCase{"/a%2", std::nullopt},
                      KeyCase{"/a%zz", std::nullopt}, KeyCase{"/a%00b", std::nullopt}, KeyCase{"/a\\b", std::nullopt}));

// The size passed to gzip_inflate must be exact: one byte more or less fails, as does a stream cut
// in half. The inputs cover empty, short and 200,004 bytes of text.
TEST(Gzip, RoundTripsAndRejectsWrongSizesAndDamage) {
    for (const std::string& text : {std::string(), std::string("hello"), std::string(200000, 'x') + "tail"}) {
        const auto packed = gzip_compress(text);
        ASSERT_TRUE(packed.has_value());
        const std::span bytes(reinterpret_cast<const unsigned char*>(packed->data()), packed->size());
        EXPECT_EQ(gzip_inflate(bytes, text.size()), text);
        EXPECT_FALSE(gzip_inflate(bytes, text.size() + 1).has_value());
        // For the empty text, size() - 1 would wrap round to the largest size_t instead of meaning
        // one byte less.
        if (!text.empty()) {
            EXPECT_FALSE(gzip_inflate(bytes, text.size() - 1).has_value());
        }
        EXPECT_FALSE(gzip_inflate(bytes.first(bytes.size() / 2), text.size()).has_value());
    }
}

TEST(EmbeddedAssets, TableIsSortedAndEveryFileInflatesToItsSize) {
    const auto assets = app_config().assets;
    ASSERT_FALSE(assets.empty());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (i > 0) {
            // Strictly less, so a path listed twice fails as well as one out of order.
            EXPECT_LT(assets[i - 1].path, assets[i].path);
        }
        // The table stores its own MIME type, so this catches an entry that no longer agrees with
        // mime_type_for.
        EXPECT_EQ(assets[i].mime, mime_type_for(assets[i].path)) << assets[i].path;
        const auto body = gzip_inflate(assets[i].gzip, assets[i].size);
        EXPECT_TRUE(body.has_value()) << assets[i].path;
        // Compares addresses: the lookup must return this very entry, not one with equal contents.
        EXPECT_EQ(find_asset(assets, assets[i].path), &assets[i]);
    }
    EXPECT_NE(find_asset(assets, "index.html"), nullptr);
    EXPECT_EQ(find_asset(assets, "no-such-file.js"), nullptr);
    EXPECT_EQ(find_asset(assets, ""), nullptr);
}

// The policy carries the hash of the entry document's theme script exactly
// as it is served, so the script runs and nothing else inline does.
TEST(EmbeddedPolicy, HasTheFourDirectivesAndTheInlineScriptHashes) {
    const AppConfig& config = app_config();
    const EmbeddedAsset* index = find_asset(config.assets, "index.html");
    ASSERT_NE(index, nullptr);
    const auto html = gzip_inflate(index->gzip, index->size);
    ASSERT_TRUE(html.has_value());
    const auto hashes = inline_script_hashes(*html);
    // The theme script in the head, and the first frame's after the interface the build drew.
    ASSERT_EQ(hashes.size(), 2u) << "the entry document should have exactly two inline scripts";
    const auto registry = registry_origin(NOLT_DEFAULT_REGISTRY_BASE);
    ASSERT_TRUE(registry.has_value());
    EXPECT_EQ(config.content_security_policy,
              "default-src 'self' " + hashes[0] + " " + hashes[1] +
                  "; img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; connect-src 'self' " + *registry +
                  " http://localhost:* ipc: http://ipc.localhost");
}

TEST(EmbeddedConfig, IdentityAndWindow) {
    const AppConfig& config = app_config();
    EXPECT_EQ(config.identity.product_name, "NOLT");
    EXPECT_EQ(config.identity.version, kVersion);
    EXPECT_EQ(config.identity.identifier, "com.vorn.nolt");
    EXPECT_EQ(config.identity.description, "NOLT \u2014 cross-platform browser for vorn://");
    EXPECT_EQ(config.window.label, "main");
    EXPECT_EQ(config.window.url, "index.html");
    EXPECT_EQ(config.window.width, 1180);
    EXPECT_EQ(config.window.height, 780);
    EXPECT_EQ(config.window.min_width, 720);
    EXPECT_EQ(config.window.min_height, 480);
    // An assertion rather than an expectation, because the next line indexes the first element.
    ASSERT_EQ(config.deep_link_schemes.size(), 1u);
    EXPECT_EQ(config.deep_link_schemes[0], "vorn");
    EXPECT_NE(config.page_script.find("__NOLT__"), std::string_view::npos);
}

}  // namespace
}  // namespace nolt::shell
