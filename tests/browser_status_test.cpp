/*
 * Checks the JSON object that browser_status() builds from the environment and from the names file
 * under a temporary home. Each test sets up its home and variables, calls the function once and
 * compares fields, so the scoped objects have to stay alive until that call is done.
 */
#include "browser_status.h"

#include <gtest/gtest.h>

#include "defaults.h"
#include "names.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::ScopedEnv;

TEST(BrowserStatus, NineKeysInOrderWithoutANamesFile) {
    testing::TempHome home;
    ScopedEnv registry("VORN_REGISTRY_URL", " http://127.0.0.1:1/base/// ");
    ScopedEnv gateway("VORN_GATEWAY_URL", std::nullopt);
    const Json status = browser_status();
    std::vector<std::string> keys;
    for (const auto& item : status.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "product", "defaultScheme", "registryUrl", "namesPath",
                                              "nameCount", "gateway", "termsPath", "termCount"}));
    EXPECT_EQ(status["version"], kVersion);
    EXPECT_EQ(status["product"], "NOLT");
    EXPECT_EQ(status["defaultScheme"], "vorn");
    EXPECT_EQ(status["registryUrl"], "http://127.0.0.1:1/base");
    EXPECT_EQ(status["namesPath"], (home.path() / ".vorn" / "browser" / "names.toml").string());
    EXPECT_EQ(status["nameCount"], 0);
    EXPECT_TRUE(status["gateway"].is_null());
    EXPECT_EQ(status["termsPath"], "network-only");
    EXPECT_EQ(status["termCount"], 1);
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".vorn")) << "reading must not create the folder";
}

TEST(BrowserStatus, CountsNamesAndShowsGateway) {
    testing::TempHome home;
    // Only the surrounding spaces are dropped here. Unlike the registry address, the gateway keeps
    // its final slash.
    ScopedEnv gateway("VORN_GATEWAY_URL", "  https://gw.test/  ");
    ASSERT_TRUE(set_name("garage", "node-7"));
    ASSERT_TRUE(set_name("shop", "vorn://shop.vorn/"));
    const Json status = browser_status();
    EXPECT_EQ(status["nameCount"], 2);
    EXPECT_EQ(status["gateway"], "https://gw.test/");
}

}  // namespace
}  // namespace nolt
