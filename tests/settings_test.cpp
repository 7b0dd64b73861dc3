/*
 * Tests the rules for the gateway and the live tab count, and how the settings file that stores
 * them is read, changed and reported as JSON. The two rules run over cases loaded from shared JSON
 * files, where a case gives either the value kept or the exact refusal. The file tests share a
 * fixture with a temporary home and an unset gateway variable, so the outcome does not depend on
 * the settings of whoever runs them. Their bodies typically write a document or save through a
 * setter, then look at what read_settings answers and at the raw TOML on disk. Saves within one
 * test build on each other, so the order of steps matters.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "environment.h"
#include "files.h"
#include "names.h"
#include "test_support.h"

namespace nolt {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;

// One address of tests/cases/gateways.json: what the setting keeps, or the
// sentence it refuses with.
struct GatewayCase {
    std::string input;
    // Exactly one of expect and error is set; the test body checks this before it uses either.
    std::optional<std::string> expect;
    std::optional<std::string> error;
    std::string why;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter, so it
// has to stay in the namespace of GatewayCase.
void PrintTo(const GatewayCase& c, std::ostream* os) { *os << c.why; }

// Called to build the parameter list, before any test body runs. An absent expect or error key
// stays nullopt, which is how the test tells the two kinds of case apart.
std::vector<GatewayCase> gateway_cases() {
    const Json file = testing::read_case_file("gateways.json");
    std::vector<GatewayCase> out;
    for (const Json& c : file.at("gateways")) {
        std::string input = c.at("input");
        if (c.contains("pad")) input.append(c.at("pad").get<std::size_t>(), 'a');
        GatewayCase one{input, std::nullopt, std::nullopt, c.at("why")};
        if (c.contains("expect")) one.expect = c.at("expect").get<std::string>();
        if (c.contains("error")) one.error = c.at("error").get<std::string>();
        out.push_back(std::move(one));
    }
    return out;
}

class GatewayRule : public ::testing::TestWithParam<GatewayCase> {};

TEST_P(GatewayRule, KeepsOrRefusesAsTheSettingsPageDoes) {
    const GatewayCase& c = GetParam();
    // Comparing the two flags for inequality is an exclusive or. A case with neither would
    // otherwise reach the else branch and dereference an empty error.
    ASSERT_NE(c.expect.has_value(), c.error.has_value()) << "a case has either expect or error";
    const auto checked = check_gateway(c.input);
    if (c.expect) {
        // ASSERT leaves the test here on a refusal, so the dereference below only happens with a
        // value. The streamed error() is evaluated only when the assertion fails.
        ASSERT_TRUE(checked.has_value()) << checked.error();
        EXPECT_EQ(*checked, *c.expect);
        // What is kept reads back as itself.
        EXPECT_EQ(check_gateway(*checked), *checked);
    } else {
        ASSERT_FALSE(checked.has_value()) << *checked;
        EXPECT_EQ(checked.error(), *c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCases, GatewayRule, ::testing::ValuesIn(gateway_cases()));

// One count of tests/cases/live_tabs.json: the number kept, or the refusal.
struct LiveTabsCase {
    // Text and not a number, because the rule takes the setting as a string and the cases can then
    // hold input that is no number at all.
    std::string input;
    std::optional<int> expect;
    std::optional<std::string> error;
    std::string why;
};

void PrintTo(const LiveTabsCase& c, std::ostream* os) { *os << c.why; }

std::vector<LiveTabsCase> live_tabs_cases() {
    const Json file = testing::read_case_file("live_tabs.json");
    std::vector<LiveTabsCase> out;
    for (const Json& c : file.at("counts")) {
        LiveTabsCase one{c.at("input"), std::nullopt, std::nullopt, c.at("why")};
        if (c.contains("expect")) one.expect = c.at("expect").get<int>();
        if (c.contains("error")) one.error = c.at("error").get<std::string>();
        out.push_back(std::move(one));
    }
    return out;
}

class LiveTabsRule : public ::testing::TestWithParam<LiveTabsCase> {};

TEST_P(LiveTabsRule, TakesOrRefusesAsTheSettingsPageDoes) {
    const LiveTabsCase& c = GetParam();
    // Same exclusive or as for gateways: a case with both answers or with none is a mistake in the
    // case file and stops here.
    ASSERT_NE(c.expect.has_value(), c.error.has_value()) << "a case has either expect or error";
    const auto checked = check_live_realm_tabs(c.input);
    if (c.expect) {
        ASSERT_TRUE(checked.has_value()) << checked.error();
        EXPECT_EQ(*checked, *c.expect);
    } else {
        ASSERT_FALSE(checked.has_value()) << *checked;
        EXPECT_EQ(checked.error(), *c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedCases, LiveTabsRule, ::testing::ValuesIn(live_tabs_cases()));

// Parses the stored document directly and not through read_settings, so a test can see which keys
// are really on disk, including those the settings do not know.
toml::table read_toml(const fs::path& file) { return toml::parse(testing::read_file(file)); }

// GoogleTest builds a new fixture object for every test, so each one starts with an empty home and
// no settings file.
class SettingsFile : public ::testing::Test {
public:
    // Public: the damage done in table cases reaches them through a reference.
    fs::path file() const { return home.path() / ".vorn" / "browser" / "settings.toml"; }
    // Replaces the whole document. The directories have to be made first because the temporary
    // home starts out empty.
    void write(const std::string& content) {
        fs::create_directories(file().parent_path());
        testing::write_file(file(), content);
    }

protected:
    testing::TempHome home;
    // Unset for the whole test, since a value inherited from the shell would win over the saved
    // setting in gateway_in_force.
    ScopedEnv gateway{"VORN_GATEWAY_URL", std::nullopt};
};

TEST_F(SettingsFile, IsBesideTheNameMap) {
    EXPECT_EQ(settings_file(), file());
    EXPECT_EQ(settings_file().parent_path(), names_file().parent_path());
}

TEST_F(SettingsFile, EmptyByDefaultAndReadingCreatesNothing) {
    const SettingsRead read = read_settings();
    EXPECT_EQ(read.settings, Settings{});
    EXPECT_EQ(read.problem, std::nullopt);
    EXPECT_EQ(gateway_in_force(), std::nullopt);
    // Looks for the top directory and not just the file, so a read that only made the folders
    // would fail too.
    EXPECT_FALSE(fs::exists(home.path() / ".vorn"));
}

TEST_F(SettingsFile, SavingKeepsTheKeysItDoesNotKnow) {
    // Two plain values of different types and a table with an array, so that a save which kept
    // only top-level strings, say, would be noticed.
    write("theme = \"dark\"\nzoom = 1.25\n\n[future]\nflags = [\"a\", \"b\"]\n");
    const auto saved = set_gateway("  https://gw.test/realms  ");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->gateway, "https://gw.test/realms/");

    toml::table table = read_toml(file());
    EXPECT_EQ(table["gateway"].value<std::string>(), "https://gw.test/realms/");
    EXPECT_EQ(table["theme"].value<std::string>(), "dark");
    EXPECT_EQ(table["zoom"].value<double>(), 1.25);
    ASSERT_NE(table["future"]["flags"].as_array(), nullptr);
    EXPECT_EQ(table["future"]["flags"][1].value<std::string>(), "b");
    EXPECT_EQ(read_settings().settings.gateway, "https://gw.test/realms/");

    // Blank input trims to nothing and means no gateway. The key is then expected to be gone from
    // the file, not stored as an empty string.
    const auto cleared = set_gateway("   ");
    ASSERT_TRUE(cleared.has_value()) << cleared.error();
    EXPECT_EQ(cleared->gateway, "");
    // The table parsed earlier is a snapshot of the file before this change, so it has to be read
    // again.
    table = read_toml(file());
    EXPECT_FALSE(table.contains("gateway"));
    EXPECT_EQ(table["theme"].value<std::string>(), "dark");
    EXPECT_EQ(table["future"]["flags"][0].value<std::string>(), "a");
    EXPECT_EQ(read_settings().settings, Settings{});
}

TEST_F(SettingsFile, ClearingWithNoFileCreatesNothing) {
    const auto cleared = set_gateway("");
    ASSERT_TRUE(cleared.has_value()) << cleared.error();
    EXPECT_EQ(*cleared, Settings{});
    EXPECT_FALSE(fs::exists(home.path() / ".vorn"));
}

TEST_F(SettingsFile, ARefusedGatewayChangesNothing) {
    // Puts a good file in place first; without it there would be no earlier content for the
    // refused change to leave alone.
    ASSERT_TRUE(set_gateway("https://gw.test/"));
    const std::string before = testing::read_file(file());
    const auto refused = set_gateway("http://gw.test/");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "A gateway over plain http:// is allowed only on this computer (localhost, 127.0.0.1 or [::1]); use "
              "https:// for any other host.");
    EXPECT_EQ(testing::read_file(file()), before);
}

TEST_F(SettingsFile, AFileTheUserProtectedKeepsItsModeAndLink) {
    // The settings kept with the user's dotfiles, linked in, readable by the owner only.
    const fs::path real = home.path() / "dotfiles" / "nolt-settings.toml";
    fs::create_directories(real.parent_path());
    testing::write_file(real, "theme = \"dark\"\n");
    ::chmod(real.c_str(), 0600);
    fs::create_directories(file().parent_path());
    fs::create_symlink(real, file());

    // The save goes through the link. Writing a new file and renaming it over the link path would
    // replace the link and leave the dotfiles copy at its old content, which the checks below
    // would show.
    ASSERT_TRUE(set_gateway("https://gw.test/"));
    // symlink_status looks at the link itself, while the status call used for the mode below
    // follows a link to its target.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(read_toml(real)["gateway"].value<std::string>(), "https://gw.test/");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A damaged file reads as no gateway, says why, and never takes the browser down.
TEST_F(SettingsFile, ADamagedFileReadsAsNoGateway) {
    struct Case {
        std::string name;
        // Gets the fixture as an argument because the lambdas capture nothing; it writes the
        // damage into that test's own home.
        std::function<void(SettingsFile&)> damage;
        std::string problem_part;  // in the problem text
        bool change_refused;       // set_gateway leaves the file alone
    };
    // change_refused separates two kinds of damage. Where it is false the document parses and only
    // the gateway value is bad, so saving a good one repairs it. Where it is true the file as a
    // whole cannot be used, and a save must not overwrite it. The oversized document is valid TOML
    // with a good gateway and a 70000 character comment, so its size is the only reason left to
    // refuse it.
    const std::vector<Case> cases = {
        {"not TOML", [](SettingsFile& t) { t.write("gateway = \"https://gw.test/\n"); }, "not a valid settings file",
         true},
        {"not UTF-8", [](SettingsFile& t) { t.write("gateway = \"https://gw.te\xff/\"\n"); }, "not UTF-8", true},
        {"gateway not a string", [](SettingsFile& t) { t.write("gateway = 42\n"); }, "`gateway` is not a string",
         false},
        {"gateway refused by the rule", [](SettingsFile& t) { t.write("gateway = \"http://evil.example/\"\n"); },
         "allowed only on this computer", false},
        {"too large",
         [](SettingsFile& t) { t.write("gateway = \"https://gw.test/\"\n# " + std::string(70000, 'x') + "\n"); },
         "larger than", true},
        {"a directory", [](SettingsFile& t) { fs::create_directories(t.file()); }, "cannot be read", true},
        {"a FIFO",
         [](SettingsFile& t) {
             fs::create_directories(t.file().parent_path());
             // In a lambda a failed ASSERT returns from the lambda only, not from the test, and it
             // compiles because the lambda returns void.
             ASSERT_EQ(::mkfifo(t.file().c_str(), 0600), 0);
         },
         "cannot be read", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home, and the one before may have left a directory or a FIFO where
        // this one needs a regular file.
        fs::remove_all(home.path() / ".vorn");
        c.damage(*this);
        // Opening a FIFO for reading can block until a writer comes, so the first read of each
        // case is done in a child with a deadline. Only text comes back from it, hence gateway and
        // problem joined by a bar.
        const auto read = testing::answer_within(std::chrono::seconds(5), [] {
            const SettingsRead r = read_settings();
            return r.settings.gateway + "|" + r.problem.value_or("<none>");
        });
        ASSERT_TRUE(read.has_value()) << "reading the settings blocked or crashed";
        EXPECT_TRUE(read->starts_with("|settings file " + file().string())) << *read;
        EXPECT_NE(read->find(c.problem_part), std::string::npos) << *read;

        // Runs in the test process itself, so it comes after the child has shown that reading this
        // file ends.
        EXPECT_EQ(gateway_in_force(), std::nullopt);

        // Only a regular file has content to compare; reading the FIFO here could block the test.
        const bool was_regular = fs::is_regular_file(file());
        const std::string before = was_regular ? testing::read_file(file()) : "";
        const auto changed = set_gateway("https://gw.test/");
        if (c.change_refused) {
            ASSERT_FALSE(changed.has_value());
            EXPECT_TRUE(changed.error().starts_with("settings file " + file().string())) << changed.error();
            if (was_regular) {
                EXPECT_EQ(testing::read_file(file()), before);
            }
        } else {
            ASSERT_TRUE(changed.has_value()) << changed.error();
            EXPECT_EQ(read_settings().settings.gateway, "https://gw.test/");
        }
    }
}

TEST_F(SettingsFile, LiveRealmTabsIsKeptBesideTheGateway) {
    EXPECT_EQ(read_settings().settings.live_realm_tabs, kDefaultLiveRealmTabs);
    ASSERT_TRUE(set_gateway("https://gw.test/"));
    // The count arrives as text and is trimmed, then stored as a TOML integer: " 3 " becomes 3.
    const auto saved = set_live_realm_tabs(" 3 ");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->live_realm_tabs, 3);
    EXPECT_EQ(saved->gateway, "https://gw.test/");
    toml::table table = read_toml(file());
    EXPECT_EQ(table["live_realm_tabs"].value<std::int64_t>(), 3);
    EXPECT_EQ(table["gateway"].value<std::string>(), "https://gw.test/");

    // Clearing one setting must not take the other along, so the file stays in use with only the
    // count in it.
    ASSERT_TRUE(set_gateway(""));
    EXPECT_EQ(read_settings().settings.live_realm_tabs, 3);
    EXPECT_EQ(settings_to_json(read_settings(), std::nullopt)["liveRealmTabs"], 3);

    const std::string before = testing::read_file(file());
    // Zero is the nearest value below the accepted range of 1 to 32.
    const auto refused = set_live_realm_tabs("0");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Live realm tabs must be a whole number from 1 to 32.");
    EXPECT_EQ(testing::read_file(file()), before);
}

// A count the rule does not take reads as the defaults with the reason, as a
// bad gateway does; saving a good count repairs it.
TEST_F(SettingsFile, AStoredCountOutOfRangeReadsAsTheDefault) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"zero", "live_realm_tabs = 0\n"},         {"above the most", "live_realm_tabs = 33\n"},
        {"negative", "live_realm_tabs = -4\n"},    {"a string", "live_realm_tabs = \"4\"\n"},
        {"a fraction", "live_realm_tabs = 4.5\n"},
    };
    for (const auto& [name, document] : cases) {
        SCOPED_TRACE(name);
        write("gateway = \"https://gw.test/\"\n" + document);
        const SettingsRead read = read_settings();
        // The gateway in the document is good, yet the defaults are expected for everything: one
        // bad key makes the read give up all the settings.
        EXPECT_EQ(read.settings, Settings{});
        ASSERT_TRUE(read.problem.has_value());
        EXPECT_NE(read.problem->find("`live_realm_tabs`"), std::string::npos) << *read.problem;

        // The repair brings the gateway back although the read before it answered none, so the
        // save has to start from the stored document and not from those defaults.
        const auto repaired = set_live_realm_tabs("5");
        ASSERT_TRUE(repaired.has_value()) << repaired.error();
        // The extra parentheses keep the preprocessor from splitting the braced initializer into
        // two macro arguments at its comma.
        EXPECT_EQ(read_settings().settings, (Settings{.gateway = "https://gw.test/", .live_realm_tabs = 5}));
        EXPECT_EQ(read_settings().problem, std::nullopt);
    }
}

// Restoring tabs is on unless the file says false; turning it back on
// removes the key, and the gateway beside it stays.
TEST_F(SettingsFile, RestoreTabsIsOnByDefaultAndKeptBesideTheGateway) {
    EXPECT_TRUE(read_settings().settings.restore_tabs);
    ASSERT_TRUE(set_gateway("https://gw.test/"));
    const auto off = set_restore_tabs(false);
    ASSERT_TRUE(off.has_value()) << off.error();
    EXPECT_FALSE(off->restore_tabs);
    // value gives an optional, so this fails for a missing key as well as for true.
    EXPECT_EQ(read_toml(file())["restore_tabs"].value<bool>(), false);
    EXPECT_EQ(read_settings().settings, (Settings{.gateway = "https://gw.test/", .restore_tabs = false}));
    EXPECT_FALSE(settings_to_json(read_settings(), std::nullopt)["restoreTabs"].get<bool>());

    ASSERT_TRUE(set_gateway("https://other.test/"));
    EXPECT_FALSE(read_settings().settings.restore_tabs);

    const auto on = set_restore_tabs(true);
    ASSERT_TRUE(on.has_value()) << on.error();
    EXPECT_TRUE(on->restore_tabs);
    EXPECT_FALSE(read_toml(file()).contains("restore_tabs"));
    EXPECT_EQ(read_settings().settings.gateway, "https://other.test/");
}

TEST_F(SettingsFile, ARestoreTabsThatIsNoTrueOrFalseMakesTheFileUnusable) {
    write("restore_tabs = \"no\"\n");
    const SettingsRead read = read_settings();
    EXPECT_TRUE(read.settings.restore_tabs);
    ASSERT_TRUE(read.problem.has_value());
    EXPECT_NE(read.problem->find("`restore_tabs` is not true or false"), std::string::npos) << *read.problem;
}

TEST_F(SettingsFile, AHeldLockFailsTheChangeAfterItsPatience) {
    ASSERT_TRUE(set_gateway("https://gw.test/"));
    // Appends to the file name without a separator, giving settings.toml.lock in the same
    // directory.
    const fs::path lock_path = fs::path(file()) += ".lock";
    // Kept in a named variable so that the lock is still held while the change below is tried.
    auto held = lock_file(lock_path, std::chrono::milliseconds(100));
    ASSERT_TRUE(held.has_value()) << held.error();
    const auto changed = set_gateway("https://other.test/", std::chrono::milliseconds(150));
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error(),
              "settings file " + file().string() + ": " + lock_path.string() + " is locked by another process");
    EXPECT_EQ(read_settings().settings.gateway, "https://gw.test/");
}

// Where the gateway in force comes from: the variable wins when it gives a
// value, the setting serves when it does not, and with neither there is none.
TEST_F(SettingsFile, TheVariableWinsOverTheSetting) {
    struct Case {
        std::string name;
        // nullopt leaves the variable unset, while a string of spaces sets it to a blank value;
        // both must let the setting serve.
        std::optional<std::string> variable;
        std::string saved;
        std::optional<std::string> url;
        std::optional<std::string> source;
    };
    const std::vector<Case> cases = {
        {"neither", std::nullopt, "", std::nullopt, std::nullopt},
        {"blank variable, nothing saved", "   ", "", std::nullopt, std::nullopt},
        {"variable only", " https://env.test ", "", "https://env.test", "environment"},
        {"setting only", std::nullopt, "https://saved.test", "https://saved.test/", "settings"},
        {"blank variable counts as unset", "  ", "https://saved.test", "https://saved.test/", "settings"},
        {"both: the variable wins", "https://env.test/", "https://saved.test", "https://env.test/", "environment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty value clears what the case before saved, as all the cases use the same home.
        ASSERT_TRUE(set_gateway(c.saved));
        ScopedEnv variable("VORN_GATEWAY_URL", c.variable);

        const auto in_force = gateway_in_force();
        ASSERT_EQ(in_force.has_value(), c.url.has_value());
        if (in_force) {
            EXPECT_EQ(in_force->url, *c.url);
            EXPECT_EQ(to_string(in_force->source), *c.source);
        }
        // The report shows the saved gateway even when the variable wins, and names the variable's
        // value separately; that one is null when the setting or nothing is in force.
        const Json report = settings_to_json(read_settings(), browser_config());
        EXPECT_EQ(report["gateway"], check_gateway(c.saved).value());
        EXPECT_EQ(report["environmentGateway"], c.source == "environment" ? Json(*c.url) : Json(nullptr));
    }
}

TEST(SettingsJson, KeysInOrder) {
    testing::TempHome home;
    // Settings is filled by position here, so the gateway has to remain its first field.
    const Json report =
        settings_to_json({Settings{"https://gw.test/"}, std::string("file is damaged")}, std::string("https://env/"));
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    // The order is not alphabetical, so it holds only while the JSON type keeps insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"gateway", "environmentGateway", "restoreTabs", "settingsPath", "problem",
                                              "liveRealmTabs"}));
    EXPECT_EQ(report["gateway"], "https://gw.test/");
    EXPECT_EQ(report["environmentGateway"], "https://env/");
    EXPECT_EQ(report["settingsPath"], (home.path() / ".vorn" / "browser" / "settings.toml").string());
    EXPECT_EQ(report["problem"], "file is damaged");
    // With nothing set, the environment gateway and the problem are reported as null.
    const Json empty = settings_to_json({}, std::nullopt);
    EXPECT_EQ(empty["gateway"], "");
    EXPECT_TRUE(empty["environmentGateway"].is_null());
    EXPECT_TRUE(empty["problem"].is_null());
    EXPECT_EQ(empty["liveRealmTabs"], kDefaultLiveRealmTabs);
}

}  // namespace
}  // namespace nolt
