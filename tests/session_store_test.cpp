/*
 * Checks how the browser's session is written to disk, read back, and kept aside when it cannot be
 * used. A small valid session of two tabs is the common starting point; the damage and bounds
 * cases mostly copy it and break one thing, so the expected message points at that one fault. Most
 * tests pass an explicit path and a fixed time to the file-level load and save, which makes the
 * dated names predictable. Near the end the command-level calls run without a path, and there the
 * restore setting decides what happens. Each fixture test gets its own temporary home, so no
 * session file carries over between tests.
 */
#include "session_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "names.h"
#include "settings.h"
#include "test_support.h"

namespace nolt {
namespace {

namespace fs = std::filesystem;

Json content_entry(const std::string& url) {
    return Json{{"kind", "content"},
                {"label", "atlas"},
                {"base", "http://127.0.0.1:9/gw/atlas/"},
                {"gateway", "http://127.0.0.1:9/gw/"},
                {"url", url},
                {"display", "vorn://atlas.vorn/"},
                {"title", "Atlas"}};
}

// The index is zero-based into `history` and is not checked here, so a caller must keep it in
// range for the tab to be valid: 1 selects the second of two entries.
Json tab(Json history, int index) {
    return Json{{"title", "Atlas"},
                {"displayUrl", "vorn://atlas.vorn/"},
                {"input", "atlas"},
                {"historyIndex", index},
                {"history", std::move(history)}};
}

// Two tabs: a content tab with an input before its page, and the home tab.
Json good_session() {
    return Json{{"version", kSessionVersion},
                {"active", 1},
                {"tabs", Json::array({tab(Json::array({"atlas", content_entry("http://127.0.0.1:9/gw/atlas/")}), 1),
                                      tab(Json::array({"home"}), 0)})}};
}

// 2027-01-03 06:00:00 UTC.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1798956000));

// `file()` spells the path out by hand rather than asking `session_file()`, so the tests notice if
// the real location moves.
class SessionFile : public ::testing::Test {
protected:
    fs::path file() const { return home.path() / ".vorn" / "browser" / "session.json"; }
    void write(const std::string& text) {
        fs::create_directories(file().parent_path());
        testing::write_file(file(), text);
    }
    // The directory must exist, because the iterator throws otherwise; call this after `write`.
    // The prefix match also counts names with a further suffix such as `-2`.
    std::vector<fs::path> kept_aside() const {
        std::vector<fs::path> out;
        for (const auto& item : fs::directory_iterator(file().parent_path())) {
            if (item.path().filename().string().starts_with("session.json.damaged-")) out.push_back(item.path());
        }
        return out;
    }
    testing::TempHome home;
};

TEST_F(SessionFile, IsBesideTheNameMap) {
    EXPECT_EQ(session_file(), file());
    EXPECT_EQ(session_file().parent_path(), names_file().parent_path());
}

TEST_F(SessionFile, ASavedSessionLoadsAsItWasSaved) {
    const Json session = good_session();
    ASSERT_TRUE(save_session_file(file(), session.dump()));
    const SessionLoad load = load_session_file(file(), kNow);
    ASSERT_TRUE(load.session.has_value()) << load.problem.value_or("");
    EXPECT_EQ(*load.session, session);
    EXPECT_EQ(load.problem, std::nullopt);
    EXPECT_EQ(load.kept_aside, std::nullopt);
    EXPECT_TRUE(fs::exists(file()));
}

// A missing file is a normal first start, so unlike damage it reports no problem. Loading must not
// even create the `.vorn` directory.
TEST_F(SessionFile, NoFileIsNoSessionAndCreatesNothing) {
    const SessionLoad load = load_session_file(file(), kNow);
    EXPECT_EQ(load.session, std::nullopt);
    EXPECT_EQ(load.problem, std::nullopt);
    EXPECT_FALSE(fs::exists(home.path() / ".vorn"));
}

// Every kind of damage is kept aside under a dated name, byte for byte, and
// loads as no session with a problem that names the kept file.
TEST_F(SessionFile, ADamagedFileIsKeptAsideAndLoadsAsNoSession) {
    struct Case {
        std::string name;
        std::string text;
        std::string problem_part;
    };
    Json newer = good_session();
    newer["version"] = 2;
    Json bad_index = good_session();
    // The first tab has two entries, so its valid indexes are 0 and 1. The messages count from
    // one: JSON tab 0 is reported as `tab 1`.
    bad_index["tabs"][0]["historyIndex"] = 5;
    Json bad_entry = good_session();
    // Removes the key from history element 1, which the expected message calls `history entry 2`.
    bad_entry["tabs"][0]["history"][1].erase("url");
    const std::vector<Case> cases = {
        {"half a file", good_session().dump().substr(0, 40), "not JSON"},
        {"not an object", "[1,2]", "not an object"},
        {"no version", Json{{"tabs", Json::array()}}.dump(), "no version"},
        {"a newer version", newer.dump(), "of version 2; this browser reads version 1"},
        {"history index outside", bad_index.dump(), "tab 1: `historyIndex` is outside its list"},
        {"content entry without url", bad_entry.dump(), "tab 1: history entry 2: `url` is missing"},
        {"larger than the bound", std::string(kMaxSessionBytes + 10, ' '), "larger than"},
    };
    // The oversized text is all spaces and so not JSON either; expecting `larger than` pins that
    // the size is reported ahead of a parse failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case loads at the same `kNow`. A kept file left from the previous case would take
        // the dated name, and this one would get a `-2` suffix and fail the exact name check
        // below.
        fs::remove_all(home.path() / ".vorn");
        write(c.text);
        const SessionLoad load = load_session_file(file(), kNow);
        EXPECT_EQ(load.session, std::nullopt);
        ASSERT_TRUE(load.problem.has_value());
        EXPECT_NE(load.problem->find(c.problem_part), std::string::npos) << *load.problem;
        ASSERT_TRUE(load.kept_aside.has_value());
        EXPECT_EQ(load.kept_aside->filename(), "session.json.damaged-20270103T060000Z");
        EXPECT_NE(load.problem->find(load.kept_aside->string()), std::string::npos) << *load.problem;
        EXPECT_EQ(testing::read_file(*load.kept_aside), c.text);
        EXPECT_FALSE(fs::exists(file()));
    }
}

// Two files damaged in the same second want the same dated name. The second must get `-2` instead
// of replacing the first, so both texts survive.
TEST_F(SessionFile, ASecondDamagedFileAtTheSameTimeIsKeptBesideTheFirst) {
    write("{");
    ASSERT_TRUE(load_session_file(file(), kNow).kept_aside.has_value());
    write("}");
    const SessionLoad second = load_session_file(file(), kNow);
    ASSERT_TRUE(second.kept_aside.has_value());
    EXPECT_EQ(second.kept_aside->filename(), "session.json.damaged-20270103T060000Z-2");
    EXPECT_EQ(kept_aside().size(), 2u);
    EXPECT_EQ(testing::read_file(*second.kept_aside), "}");
}

TEST_F(SessionFile, AFileThatCannotBeReadIsLeftWhereItIs) {
    // Makes a directory at the session file's own path. Reading it as a file fails whatever the
    // user's rights, which removing read permission would not ensure for root.
    fs::create_directories(file());
    const SessionLoad load = load_session_file(file(), kNow);
    EXPECT_EQ(load.session, std::nullopt);
    EXPECT_EQ(load.kept_aside, std::nullopt);
    ASSERT_TRUE(load.problem.has_value());
    EXPECT_NE(load.problem->find("cannot be read"), std::string::npos) << *load.problem;
    EXPECT_TRUE(fs::is_directory(file()));
}

// A write that breaks a bound is refused with why, and the saved session stays.
TEST_F(SessionFile, AWriteOverTheBoundsIsRefusedAndChangesNothing) {
    struct Case {
        std::string name;
        // A function rather than a string, so each text, some of them large, is built only when
        // its case runs.
        std::function<std::string()> text;
        std::string refusal_part;
    };
    const std::vector<Case> cases = {
        {"too many tabs",
         [] {
             Json s = good_session();
             // Adds the full limit to the two tabs already there, giving 34 against a limit of 32.
             for (std::size_t i = 0; i < kMaxSessionTabs; ++i) s["tabs"].push_back(tab(Json::array({"home"}), 0));
             return s.dump();
         },
         "`tabs` holds more than 32 tabs"},
        {"too many entries",
         [] {
             Json s = good_session();
             Json history = Json::array();
             // The `<=` makes one entry more than the limit, 51 against 50. The tab's index stays
             // 0, which is in range, so only the length is wrong.
             for (std::size_t i = 0; i <= kMaxSessionEntries; ++i) history.push_back("home");
             s["tabs"][1] = tab(history, 0);
             return s.dump();
         },
         "tab 2: `history` holds more than 50 entries"},
        {"too long a text",
         [] {
             Json s = good_session();
             s["tabs"][0]["title"] = std::string(kMaxSessionText + 1, 'x');
             return s.dump();
         },
         "tab 1: `title` is longer than 4096 bytes"},
        {"too long an input",
         [] {
             Json s = good_session();
             // A plain string in a history is an input, with the same length limit as a title but
             // its own message.
             s["tabs"][1]["history"][0] = std::string(kMaxSessionText + 1, 'x');
             return s.dump();
         },
         "tab 2: history entry 1: `input` is longer"},
        {"no tabs",
         [] {
             Json s = good_session();
             s["tabs"] = Json::array();
             return s.dump();
         },
         "`tabs` is empty"},
        {"the whole document too large", [] { return std::string(kMaxSessionBytes + 1, ' '); },
         "larger than 1048576 bytes"},
        {"not JSON", [] { return std::string("{\"version\":"); }, "not JSON"},
    };
    // A good session has to be on disk first, so that each refusal can be shown to leave its bytes
    // untouched.
    ASSERT_TRUE(save_session_file(file(), good_session().dump()));
    const std::string before = testing::read_file(file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = save_session_file(file(), c.text());
        ASSERT_FALSE(saved.has_value());
        EXPECT_NE(saved.error().find(c.refusal_part), std::string::npos) << saved.error();
        EXPECT_TRUE(saved.error().ends_with("it was not saved")) << saved.error();
        EXPECT_EQ(testing::read_file(file()), before);
    }
}

TEST_F(SessionFile, TheCommandsFollowTheRestoreSetting) {
    ASSERT_TRUE(save_session(good_session().dump()));
    Json loaded = load_session();
    EXPECT_EQ(loaded["restore"], true);
    EXPECT_EQ(loaded["session"], good_session());

    // The session saved above is still valid, so the null that follows comes from the setting and
    // not from damage.
    ASSERT_TRUE(set_restore_tabs(false));
    loaded = load_session();
    EXPECT_EQ(loaded["restore"], false);
    EXPECT_TRUE(loaded["session"].is_null());
    // With restoring off nothing of the tabs stays on disk.
    const auto saved = save_session(good_session().dump());
    // Saving while restoring is off counts as success, not as an error; `saved` being false is
    // what tells the caller that nothing was written.
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ((*saved)["saved"], false);
    EXPECT_FALSE(fs::exists(file()));
}

// The expected order is not alphabetical, so it holds only while `Json` keeps insertion order.
// `session` must appear as null even when there is none.
TEST(SessionJson, KeysInOrder) {
    const Json out = session_load_to_json(true, {std::nullopt, fs::path("/x/session.json.damaged-1"), "damaged"});
    std::vector<std::string> keys;
    for (const auto& item : out.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"restore", "session", "keptAside", "problem"}));
    EXPECT_EQ(out["keptAside"], "/x/session.json.damaged-1");
    EXPECT_TRUE(out["session"].is_null());
}

}  // namespace
}  // namespace nolt
