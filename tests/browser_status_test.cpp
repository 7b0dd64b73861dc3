/*
 * Checks the JSON object that browser_status() builds from environment variables, the names file
 * and the saved settings. Every test makes a temporary home first, then puts the variables and
 * files in place, and only then asks for the status, since the answer reflects what is there at
 * the time of the call.
 */
#include "browser_status.h"

#include <gtest/gtest.h>

#include "defaults.h"
#include "names.h"
#include "settings.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::ScopedEnv;

// The expected order is not alphabetical, so this also fails if Json stops keeping keys in the
// order they were inserted.
TEST(BrowserStatus, KeysInOrderWithoutANamesFile) {
    testing::TempHome home;
    ScopedEnv registry("VORN_REGISTRY_URL", " http://127.0.0.1:1/base/// ");
    // std::nullopt means the variable is unset, so a gateway from the developer's own shell can't
    // upset the null expected below.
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
    // Only the blanks are cut here: unlike the registry address, the gateway keeps its closing
    // slash.
    ScopedEnv gateway("VORN_GATEWAY_URL", "  https://gw.test/  ");
    ASSERT_TRUE(set_name("garage", "node-7"));
    ASSERT_TRUE(set_name("shop", "vorn://shop.vorn/"));
    const Json status = browser_status();
    EXPECT_EQ(status["nameCount"], 2);
    EXPECT_EQ(status["gateway"], "https://gw.test/");
}

// The gateway shown is the one navigation uses.
TEST(BrowserStatus, ShowsTheGatewayInForce) {
    struct Case {
        std::string name;
        std::optional<std::string> variable;
        std::string saved;          // the Gateway setting, "" for none
        std::string settings_file;  // written as it is instead, when not empty
        Json gateway;
    };
    // A saved gateway comes back with a closing slash added ("/gw" becomes "/gw/"), while one from
    // the variable is only trimmed. That difference shows which of the two sources was used.
    const std::vector<Case> cases = {
        {"neither", std::nullopt, "", "", nullptr},
        {"the setting", std::nullopt, "http://127.0.0.1:8000/gw", "", "http://127.0.0.1:8000/gw/"},
        {"a blank variable leaves the setting", " ", "https://saved.test", "", "https://saved.test/"},
        {"the variable over the setting", " https://env.test ", "https://saved.test", "", "https://env.test"},
        {"a damaged settings file", std::nullopt, "", "gateway = [\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so that a gateway saved by one can't show up in the next.
        testing::TempHome home;
        ASSERT_TRUE(set_gateway(c.saved));
        // Comes after set_gateway() so that the damaged text replaces whatever that call wrote.
        // The folder is made here because saving an empty gateway need not have created it.
        if (!c.settings_file.empty()) {
            std::filesystem::create_directories(settings_file().parent_path());
            testing::write_file(settings_file(), c.settings_file);
        }
        ScopedEnv variable("VORN_GATEWAY_URL", c.variable);
        const Json status = browser_status();
        EXPECT_EQ(status["gateway"], c.gateway);
    }
}

}  // namespace
}  // namespace nolt
