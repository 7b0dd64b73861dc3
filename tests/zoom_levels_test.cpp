/*
 * Exercises reading, rendering and storing per-realm zoom percentages kept as a TOML table named
 * zoom. The parsing tests work on text alone: a table of documents goes through the parser, and
 * rendered text is read back. The store tests share a fixture with a file path and go through load
 * and store calls, often preparing a damaged file first. Together they fix the rules: 30 to 300
 * percent is accepted, 100 is the default and is not kept, and a bad entry is reported without
 * losing its good neighbours.
 */
#include "zoom_levels.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "names.h"
#include "test_support.h"

namespace nolt {
namespace {

namespace fs = std::filesystem;

// One row of the parser table. A document that is lost as a whole counts as a single dropped item,
// just as one bad entry does.
struct ParseCase {
    const char* name;
    const char* document;
    ZoomLevels levels;
    std::size_t dropped;
};

class ParseZoom : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseZoom, KeepsTheGoodEntriesAndSaysWhyOthersWentAway) {
    const ParseCase& c = GetParam();
    const ZoomRead read = parse_zoom_levels(c.document);
    EXPECT_EQ(read.levels, c.levels);
    // Only the number of dropped items is compared, so the wording of the reasons can change
    // without touching the table.
    EXPECT_EQ(read.dropped.size(), c.dropped);
}

// The ends 30 and 300 are kept while 29 and 301 are dropped. The huge number is 2^32 + 110, so a
// parser that narrowed to 32 bits before the range check would wrongly accept it as 110. An entry
// of 100 is neither kept nor reported. Invalid syntax or invalid UTF-8 costs the whole document,
// even the good line before it.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseZoom,
    ::testing::Values(
        ParseCase{"empty", "", {}, 0}, ParseCase{"no_zoom_table", "other = 1\n", {}, 0},
        ParseCase{"two_realms", "[zoom]\natlas = 110\nlab = 67\n", {{"atlas", 110}, {"lab", 67}}, 0},
        ParseCase{"bounds_kept", "[zoom]\na = 30\nb = 300\n", {{"a", 30}, {"b", 300}}, 0},
        ParseCase{"default_not_kept", "[zoom]\natlas = 100\n", {}, 0},
        ParseCase{"below_range", "[zoom]\natlas = 29\nlab = 90\n", {{"lab", 90}}, 1},
        ParseCase{"above_range", "[zoom]\natlas = 301\n", {}, 1},
        ParseCase{"huge_number", "[zoom]\natlas = 4294967406\n", {}, 1},
        ParseCase{"negative", "[zoom]\natlas = -110\n", {}, 1}, ParseCase{"fraction", "[zoom]\natlas = 1.1\n", {}, 1},
        ParseCase{"text_value", "[zoom]\natlas = \"110\"\n", {}, 1},
        ParseCase{"upper_case_label", "[zoom]\nAtlas = 110\n", {}, 1},
        ParseCase{"dotted_label", "[zoom]\n\"a.b\" = 110\nlab = 50\n", {{"lab", 50}}, 1},
        ParseCase{"path_label", "[zoom]\n\"../x\" = 110\n", {}, 1},
        ParseCase{"leading_dash", "[zoom]\n-x = 110\n", {}, 1}, ParseCase{"empty_label", "[zoom]\n\"\" = 110\n", {}, 1},
        ParseCase{"zoom_not_table", "zoom = 3\n", {}, 1}, ParseCase{"not_toml", "[zoom\natlas = = 1", {}, 1},
        ParseCase{"not_utf8", "[zoom]\natlas = 110\n\xff\xfe = 1\n", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomRender, ReadsBackAsWritten) {
    // Uses both range ends, and a label with a dash, a digit and an underscore, which the renderer
    // must write in a form the parser takes back.
    const ZoomLevels levels{{"atlas", 110}, {"lab", 30}, {"z-9_x", 300}};
    const ZoomRead read = parse_zoom_levels(render_zoom_levels(levels));
    EXPECT_EQ(read.levels, levels);
    EXPECT_TRUE(read.dropped.empty());
    EXPECT_EQ(zoom_percent(levels, "lab"), 30);
    EXPECT_EQ(zoom_percent(levels, "orchard"), kDefaultZoomPercent);
}

class ZoomStore : public ::testing::Test {
protected:
    testing::TempHome home;
    // Members are initialised in declaration order, so home is already constructed when
    // zoom_file() runs. Keep this member after it.
    fs::path file = zoom_file();
};

TEST_F(ZoomStore, LivesBesideTheNameMap) { EXPECT_EQ(zoom_file().parent_path(), names_file().parent_path()); }

TEST_F(ZoomStore, KeepsLevelsAcrossLoadsAndForgetsTheDefault) {
    EXPECT_TRUE(load_zoom_levels().levels.empty());
    ASSERT_TRUE(store_zoom_level("atlas", 110));
    ASSERT_TRUE(store_zoom_level("lab", 67));
    ASSERT_TRUE(store_zoom_level("atlas", 133));
    EXPECT_EQ(load_zoom_levels().levels, (ZoomLevels{{"atlas", 133}, {"lab", 67}}));
    // A successful store returns the whole map after the change. Storing 100 removes the entry
    // instead of writing it.
    const auto after = store_zoom_level("atlas", 100);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, (ZoomLevels{{"lab", 67}}));
    EXPECT_EQ(load_zoom_levels().levels, (ZoomLevels{{"lab", 67}}));
}

TEST_F(ZoomStore, TheDefaultWritesNoFileWhenThereIsNone) {
    ASSERT_TRUE(store_zoom_level("atlas", 100));
    EXPECT_FALSE(fs::exists(file));
}

// The label holding a line break would add a table header of its own if it reached the file
// unquoted. The file is compared byte for byte, so even a rewrite with equal levels but other
// formatting would fail.
TEST_F(ZoomStore, RefusesBadLabelsAndLevelsWithoutWriting) {
    ASSERT_TRUE(store_zoom_level("atlas", 110));
    const auto before = read_whole_file(file);
    ASSERT_TRUE(before);
    struct Bad {
        const char* label;
        int percent;
        const char* error;
    };
    for (const Bad& bad :
         {Bad{"", 110, "not a realm label"}, Bad{"Atlas", 110, "not a realm label"},
          Bad{"a.b", 110, "not a realm label"}, Bad{"x\n[zoom]", 110, "not a realm label"},
          Bad{"lab", 29, "zoom must be from 30 to 300 %"}, Bad{"lab", 301, "zoom must be from 30 to 300 %"}}) {
        const auto stored = store_zoom_level(bad.label, bad.percent);
        ASSERT_FALSE(stored) << bad.label << " " << bad.percent;
        EXPECT_EQ(stored.error(), bad.error);
    }
    const auto after = read_whole_file(file);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before);
}

TEST_F(ZoomStore, ADamagedFileGivesWayToTheNextChange) {
    ASSERT_TRUE(make_directories(file.parent_path()));
    ASSERT_TRUE(replace_user_file(file, "[zoom\nthis is not toml"));
    const ZoomRead damaged = load_zoom_levels();
    EXPECT_TRUE(damaged.levels.empty());
    EXPECT_EQ(damaged.dropped.size(), 1u);
    // Unparseable text counts as no levels, so this store replaces the file and the next load
    // reports nothing dropped.
    ASSERT_TRUE(store_zoom_level("lab", 50));
    const ZoomRead repaired = load_zoom_levels();
    EXPECT_EQ(repaired.levels, (ZoomLevels{{"lab", 50}}));
    EXPECT_TRUE(repaired.dropped.empty());
}

TEST_F(ZoomStore, KeepsTheReadableEntriesOfAPartlyBadFile) {
    ASSERT_TRUE(make_directories(file.parent_path()));
    ASSERT_TRUE(replace_user_file(file, "[zoom]\natlas = 110\nBAD = 120\nlab = 999\n"));
    // BAD fails the label rule and 999 the range. Storing writes back only what was readable plus
    // the new entry, so both bad lines are gone afterwards.
    ASSERT_TRUE(store_zoom_level("orchard", 80));
    const ZoomRead read = load_zoom_levels();
    EXPECT_EQ(read.levels, (ZoomLevels{{"atlas", 110}, {"orchard", 80}}));
    EXPECT_TRUE(read.dropped.empty());
}

TEST_F(ZoomStore, NeverWritesOverAFileItCannotRead) {
    fs::create_directories(file);  // a folder where the file should be
    const ZoomRead read = load_zoom_levels();
    EXPECT_TRUE(read.levels.empty());
    EXPECT_EQ(read.dropped.size(), 1u);
    // Unlike a file with bad syntax, one that cannot be read at all makes the store fail, and
    // whatever stands at the path stays.
    const auto stored = store_zoom_level("atlas", 110);
    ASSERT_FALSE(stored);
    EXPECT_NE(stored.error().find("cannot be read"), std::string::npos) << stored.error();
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(ZoomStore, ATooLargeFileIsNotRead) {
    ASSERT_TRUE(make_directories(file.parent_path()));
    // The text before the padding is 19 bytes, so the file exceeds the limit by 19. The padding is
    // a TOML comment, which leaves size as the only reason to refuse it.
    ASSERT_TRUE(replace_user_file(file, "[zoom]\natlas = 110\n" + std::string(kMaxZoomFileBytes, '#')));
    EXPECT_TRUE(load_zoom_levels().levels.empty());
    EXPECT_FALSE(store_zoom_level("atlas", 120));
}

}  // namespace
}  // namespace nolt
