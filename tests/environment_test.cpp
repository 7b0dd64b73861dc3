/*
 * Checks the settings taken from environment variables and the environment passed on to programs
 * the browser opens. The first tests set variables through ScopedEnv, with std::nullopt for an
 * unset one, and compare what registry_base and browser_config return. The last test works on
 * state shared by the whole process: names recorded by set_for_this_browser are the ones
 * environment_for_opened_programs later leaves out, so the setting calls have to come first.
 */
#include "environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "defaults.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::ScopedEnv;

// The optionals keep an unset variable apart from an empty one, and that difference decides
// whether the second variable is consulted.
struct BaseCase {
    const char* name;
    std::optional<std::string> registry_url;
    std::optional<std::string> site_url;
    std::string expected;
};

class RegistryBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(RegistryBase, ReadsAndCleansTheEnvironment) {
    const auto& c = GetParam();
    // Both variables are put in a known state for each case, so values from the machine running
    // the tests cannot change the result.
    ScopedEnv registry("VORN_REGISTRY_URL", c.registry_url);
    ScopedEnv site("VORN_SITE_URL", c.site_url);
    EXPECT_EQ(registry_base(), c.expected) << c.name;
}

const std::string kDefault(kDefaultRegistryBase);

// White space goes first, then the slashes at the end: " / " becomes "/", then nothing, which
// gives the default. A registry value that cleans down to nothing still counts as set, so the site
// variable is not tried; only an unset value or one that is not UTF-8 falls through to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryBase,
    ::testing::Values(
        BaseCase{"nothing set", std::nullopt, std::nullopt, kDefault},
        BaseCase{"blanks and slashes removed", "  http://r.test///  ", "http://s.test", "http://r.test"},
        BaseCase{"unicode blanks trimmed", "\u3000\u00a0http://r.test/\u2003", std::nullopt, "http://r.test"},
        BaseCase{"path kept", "https://r.test/base/", std::nullopt, "https://r.test/base"},
        BaseCase{"inner slashes kept", "https://r.test//x//", std::nullopt, "https://r.test//x"},
        BaseCase{"empty does not fall through", "", "http://s.test", kDefault},
        BaseCase{"blanks do not fall through", "  \t ", "http://s.test", kDefault},
        BaseCase{"slash does not fall through", "/", "http://s.test", kDefault},
        BaseCase{"site used when registry unset", std::nullopt, " http://s.test// ", "http://s.test"},
        BaseCase{"site blank gives default", std::nullopt, " / ", kDefault},
        BaseCase{"registry not utf-8 falls through", "http://\xff.test", "http://s.test", "http://s.test"}),
    [](const auto& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "path kept" becomes
        // path_kept. The cast is needed because std::isalnum is undefined for negative char
        // values.
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(RegistryBase, ChangedEnvironmentTakesEffectOnNextCall) {
    ScopedEnv site("VORN_SITE_URL", std::nullopt);
    {
        // The inner block ends this setting before the next one for the same variable begins. A
        // result cached on the first call would fail the second check.
        ScopedEnv registry("VORN_REGISTRY_URL", "http://first.test");
        EXPECT_EQ(registry_base(), "http://first.test");
    }
    ScopedEnv registry("VORN_REGISTRY_URL", "http://second.test/");
    EXPECT_EQ(registry_base(), "http://second.test");
}

struct GatewayCase {
    std::optional<std::string> env;
    std::optional<std::string> expected;
};

// Unlike the registry base, the gateway keeps its slashes and is not checked for being a URL.
// Blank text and invalid UTF-8 both count as no gateway.
TEST(BrowserConfig, ReadsTrimmedGatewayFromEnvironment) {
    const std::vector<GatewayCase> cases = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t\u3000 ", std::nullopt},
        {"  https://gw.test/  ", "https://gw.test/"},
        {"\u00a0https://GW.test///\u2028", "https://GW.test///"},
        {"not a url", "not a url"},
        {"\xff\xfe", std::nullopt},
    };
    for (const GatewayCase& c : cases) {
        ScopedEnv env("VORN_GATEWAY_URL", c.env);
        EXPECT_EQ(browser_config(), c.expected) << (c.env ? *c.env : "<unset>");
    }
}

TEST(DefaultRegistryHost, IsTheHostOfTheBuiltInSite) {
    const std::string host = default_registry_host();
    EXPECT_FALSE(host.empty());
    // Rules out a scheme, port, path, query or fragment in the host.
    EXPECT_EQ(host.find_first_of(":/?#"), std::string::npos) << host;
    EXPECT_NE(std::string_view(kDefaultRegistryBase).find("://" + host), std::string_view::npos);
}

// Each name is set at most once per process, so each case uses its own.
TEST(OpenedPrograms, InheritEverythingButWhatTheBrowserSetForItself) {
    // The name must start out unset, since set_for_this_browser leaves an existing value alone and
    // returns false, as the second variable shows.
    ScopedEnv ours("NOLT_TEST_OWN", std::nullopt);
    ScopedEnv users("NOLT_TEST_USERS", "mine");
    EXPECT_TRUE(set_for_this_browser("NOLT_TEST_OWN", "on"));
    EXPECT_STREQ(std::getenv("NOLT_TEST_OWN"), "on");
    // A value the user set stays, for the browser and what it opens.
    EXPECT_FALSE(set_for_this_browser("NOLT_TEST_USERS", "ours"));
    EXPECT_STREQ(std::getenv("NOLT_TEST_USERS"), "mine");
    EXPECT_NE(std::ranges::find(variables_set_for_this_browser(), "NOLT_TEST_OWN"),
              variables_set_for_this_browser().end());

    struct Case {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> expected;
    };
    // An entry is dropped only when a recorded name is followed directly by "=". A longer name, a
    // prefixed one and the bare "NOLT_TEST_OWN" therefore all stay.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"the browser's own removed, order kept",
         {"HOME=/home/u", "NOLT_TEST_OWN=on", "PATH=/usr/bin"},
         {"HOME=/home/u", "PATH=/usr/bin"}},
        {"the user's kept", {"NOLT_TEST_USERS=mine"}, {"NOLT_TEST_USERS=mine"}},
        {"only the exact name",
         {"NOLT_TEST_OWNX=1", "XNOLT_TEST_OWN=0", "NOLT_TEST_OWN"},
         {"NOLT_TEST_OWNX=1", "XNOLT_TEST_OWN=0", "NOLT_TEST_OWN"}},
    };
    for (const Case& c : cases) {
        // `env` points into these strings, so the vector is filled before the pointers are taken
        // and must outlive their use.
        std::vector<std::string> storage = c.env;
        std::vector<char*> env;
        for (std::string& entry : storage) env.push_back(entry.data());
        env.push_back(nullptr);
        const std::vector<char*> kept = environment_for_opened_programs(env.data());
        // Even an empty environment has its null terminator, and back() below needs at least one
        // element.
        ASSERT_FALSE(kept.empty()) << c.name;
        EXPECT_EQ(kept.back(), nullptr) << c.name;
        // The terminator is left out because a std::string cannot be built from a null pointer.
        const std::vector<std::string> texts(kept.begin(), kept.end() - 1);
        EXPECT_EQ(texts, c.expected) << c.name;
    }
    // A null environment gives a list holding only the terminator.
    EXPECT_EQ(environment_for_opened_programs(nullptr), std::vector<char*>{nullptr});
}

}  // namespace
}  // namespace nolt
