/*
 * Tests the label-to-origin map kept in names.toml, with a temporary home for each test or case
 * that touches the disk. Most tests make a change and then compare the returned map, the map
 * loaded again, and the bytes or the list of files on disk. document_cases() feeds three tests, so
 * parsing, loading and changing are held to the same idea of a usable document. Cases that could
 * hang or need a rival process run in a forked child, and contention is also tried with threads.
 */
#include "names.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nolt::NameMap;
using nolt::testing::answer_within;
using nolt::testing::FileSizeLimit;
using nolt::testing::read_file;
using nolt::testing::TempHome;
using nolt::testing::write_file;

// Spelled out here instead of taken from names_file(), so a wrong path in the library shows as a
// missing file.
fs::path names_path(const TempHome& home) { return home.path() / ".vorn" / "browser" / "names.toml"; }

// Sorted because directory_iterator promises no order; callers compare the whole list, so one
// leftover temporary file makes them fail.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Every change takes the advisory lock, whose file stays beside the map.
const std::vector<std::string> kNamesAndLock = {"names.toml", "names.toml.lock"};

// A process id that no process has right now: a child that has exited and been reaped.
pid_t gone_pid() {
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and the buffered output that the child copied from the test
    // process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Reaping frees the id. The kernel could hand it out again, but hardly within the few steps of
    // a test.
    return child;
}

TEST(BrowserDir, FollowsHome) {
    TempHome home;
    EXPECT_EQ(nolt::browser_dir(), home.path() / ".vorn" / "browser");
    EXPECT_EQ(nolt::names_file(), names_path(home));
}

// `stored` is the one entry expected after the call, which starts from an empty home.
struct SetNameCase {
    std::string label;
    std::string origin;
    std::optional<std::pair<std::string, std::string>> stored;  // nullopt: "empty label"
};

// Trimming covers Unicode spaces such as U+00A0 and U+3000 as well as ASCII ones. An empty origin
// is accepted and stored, while a label with nothing left after trimming is refused.
TEST(SetName, TrimsAndLowerCasesLabels) {
    const std::vector<SetNameCase> cases = {
        {"  Garage ", "  node-7  ", {{"garage", "node-7"}}},
        {"MY Shop", "vorn://shop.vorn/", {{"my shop", "vorn://shop.vorn/"}}},
        {"\u00A0\u2003\u00DCber\u3000", "\u2028x\u2029", {{"\u00DCber", "x"}}},  // only ASCII folds
        {"a.b", "", {{"a.b", ""}}},
        {"tab", "  \t\n ", {{"tab", ""}}},
        {"   ", "node-7", std::nullopt},
        {"", "node-7", std::nullopt},
        {"\u3000\u00A0\t\n", "node-7", std::nullopt},
    };
    for (const SetNameCase& c : cases) {
        SCOPED_TRACE("label [" + c.label + "]");
        TempHome home;
        const auto result = nolt::set_name(c.label, c.origin);
        if (!c.stored) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), "empty label");
            // The label is checked before anything is created, so a refusal leaves not even the
            // outer directory.
            EXPECT_FALSE(fs::exists(home.path() / ".vorn"));
            continue;
        }
        ASSERT_TRUE(result) << result.error();
        const NameMap expected = {*c.stored};
        EXPECT_EQ(*result, expected);
        // Loaded again, so the entry is known to have reached the disk and not just the returned
        // map.
        EXPECT_EQ(nolt::load_names(), expected);
    }
}

TEST(SetName, BlankLabelLeavesExistingFileUntouched) {
    TempHome home;
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    // Compared as bytes, so even a rewrite with the same entries in another layout would fail.
    const std::string before = read_file(names_path(home));
    const auto result = nolt::set_name("   ", "other");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "empty label");
    EXPECT_EQ(read_file(names_path(home)), before);
}

TEST(SetName, FirstWriteCreatesDirectoriesAndFile) {
    TempHome home;
    // With no file the map is empty, and it turns into an empty JSON array rather than null.
    EXPECT_EQ(nolt::names_to_json(nolt::load_names()), nolt::Json::array());
    EXPECT_FALSE(fs::exists(home.path() / ".vorn")) << "reading must create nothing";

    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    EXPECT_TRUE(fs::is_directory(home.path() / ".vorn" / "browser"));
    EXPECT_TRUE(fs::is_regular_file(names_path(home)));
}

TEST(SetName, WritesStandardTomlInByteOrder) {
    TempHome home;
    // Added in reverse order, so the file shows sorting by label and not by time of entry. The
    // label with a space needs quotes as a TOML key; "garage" can stand bare.
    ASSERT_TRUE(nolt::set_name("my shop", "vorn://shop.vorn/"));
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    EXPECT_EQ(read_file(names_path(home)),
              "[names]\n"
              "garage = \"node-7\"\n"
              "\"my shop\" = \"vorn://shop.vorn/\"\n");
}

TEST(SetName, ReplacesAnExistingLabel) {
    TempHome home;
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    ASSERT_TRUE(nolt::set_name("shop", "node-9"));
    // Trimmed and lower-cased to "garage", so it replaces that entry and leaves "shop" alone.
    const auto result = nolt::set_name(" GARAGE", "node-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (NameMap{{"garage", "node-8"}, {"shop", "node-9"}}));
    EXPECT_EQ(nolt::load_names(), *result);
}

// Text that means something to TOML or needs escaping. The labels are already trimmed and in lower
// case, so each can serve unchanged as the expected key.
TEST(SetName, AwkwardTextRoundTrips) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"quote\"d", "back\\slash"},
        {"line\nbreak", "tab\there"},
        {"[names]", "x = \"y\""},
        {"#comment", "'single'"},
        {"\u00E9t\u00E9", "\u00FC\u00F1\u00EF\u00E7\u00F8d\u00EB \U0001F600"},
        {std::string("nul\0byte", 8), std::string("ctl\x01\x7f", 5)},
    };
    TempHome home;
    NameMap expected;
    for (const auto& [label, origin] : entries) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(nolt::set_name(label, origin));
        expected[label] = origin;
        // The whole map is checked after each addition, so an entry that damages earlier ones is
        // reported under its own label.
        EXPECT_EQ(nolt::load_names(), expected);
    }
}

TEST(SetName, RefusesTextThatIsNotUtf8) {
    TempHome home;
    // The byte ff never occurs in UTF-8, and c3 on the next line opens a two-byte sequence that is
    // cut off. Label and origin are tested separately.
    EXPECT_FALSE(nolt::set_name("bad\xff", "node"));
    EXPECT_FALSE(nolt::set_name("good", "bad\xc3"));
    EXPECT_FALSE(fs::exists(names_path(home)));
}

TEST(NamesToJson, PairsInByteOrder) {
    TempHome home;
    // Added out of order. Sorted by bytes, "1" is 31, "a" is 61, "z" is 7a and "é" begins with c3,
    // so the accented letter comes last.
    for (const char* label : {"z", "\u00E9", "a", "1"}) ASSERT_TRUE(nolt::set_name(label, label));
    const nolt::Json expected = nolt::Json::parse(R"([["1","1"],["a","a"],["z","z"],["é","é"]])");
    EXPECT_EQ(nolt::names_to_json(nolt::load_names()), expected);
}

struct DocumentCase {
    std::string name;
    std::string document;
    // An empty map and nullopt differ: the first is a good document without names, the second one
    // that must be refused.
    std::optional<NameMap> map;  // nullopt: the document is unusable
};

// One bad origin spoils the whole document, as in "origin a number", where the good "garage" entry
// is not salvaged. Parsing keeps labels as written; lower-casing belongs to set_name().
std::vector<DocumentCase> document_cases() {
    return {
        {"empty file", "", NameMap{}},
        {"no names table", "garage = 1\n", NameMap{}},
        {"entries", "[names]\ngarage = \"node-7\"\n'my shop' = 'vorn://shop.vorn/'\n",
         NameMap{{"garage", "node-7"}, {"my shop", "vorn://shop.vorn/"}}},
        {"inline table", "names = { a = \"1\", b = \"2\" }\n", NameMap{{"a", "1"}, {"b", "2"}}},
        {"hand-written upper case kept", "[names]\nGarage = \"x\"\n", NameMap{{"Garage", "x"}}},
        {"other keys ignored", "title = \"x\"\n[other]\nk = 1\n[names]\na = \"b\"\n", NameMap{{"a", "b"}}},
        {"empty names table", "[names]\n", NameMap{}},
        {"syntax error", "[names\ngarage = \"x\"\n", std::nullopt},
        {"names not a table", "names = \"garage\"\n", std::nullopt},
        {"names an array", "names = [\"a\"]\n", std::nullopt},
        {"origin a number", "[names]\ngarage = \"x\"\nshop = 7\n", std::nullopt},
        {"origin a table", "[names.sub]\nx = \"y\"\n", std::nullopt},
        {"not utf-8", "[names]\ngarage = \"\xff\"\n", std::nullopt},
        {"duplicate key", "[names]\na = \"1\"\na = \"2\"\n", std::nullopt},
    };
}

TEST(ParseNames, ReadsOnlyWellFormedMaps) {
    for (const DocumentCase& c : document_cases()) {
        SCOPED_TRACE(c.name);
        const auto parsed = nolt::parse_names(c.document);
        if (c.map) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(*parsed, *c.map);
        } else {
            ASSERT_FALSE(parsed);
            // Some explanation is required, but its wording is left open.
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}

TEST(LoadNames, UnusableFilesReadAsEmpty) {
    for (const DocumentCase& c : document_cases()) {
        SCOPED_TRACE(c.name);
        TempHome home;
        write_file(names_path(home), c.document);
        // load_names() returns a plain map and cannot report an error, so unusable documents come
        // back as the empty map.
        EXPECT_EQ(nolt::load_names(), c.map.value_or(NameMap{}));
    }
}

// The counterpart of the test above. Because an unusable file loads as empty, a change built on
// that result would wipe out what the user wrote, so set_name() has to refuse.
TEST(SetName, NeverOverwritesAFileItCannotRead) {
    for (const DocumentCase& c : document_cases()) {
        if (c.map) continue;
        SCOPED_TRACE(c.name);
        TempHome home;
        write_file(names_path(home), c.document);
        const auto result = nolt::set_name("garage", "node-7");
        ASSERT_FALSE(result);
        // The message must name the file, so the user knows which one to repair.
        EXPECT_NE(result.error().find(names_path(home).string()), std::string::npos) << result.error();
        EXPECT_EQ(read_file(names_path(home)), c.document);
        // The lock file appears even though the change was refused, but no temporary file does.
        EXPECT_EQ(files_in(names_path(home).parent_path()), kNamesAndLock);
    }
}

TEST(SetName, AddsToFilesWithoutANamesTable) {
    TempHome home;
    write_file(names_path(home), "garage = 1\n");
    const auto result = nolt::set_name("shop", "node-9");
    ASSERT_TRUE(result) << result.error();
    // The "garage" key stands outside the names table, so it is not a name and does not appear in
    // the result.
    EXPECT_EQ(*result, (NameMap{{"shop", "node-9"}}));
}

TEST(SetName, RefusesWhenTheFileCannotBeRead) {
    TempHome home;
    // The directory is not empty, so it could not be quietly replaced by a rename or removed with
    // rmdir().
    fs::create_directories(names_path(home) / "inside");  // a directory where the file belongs
    EXPECT_EQ(nolt::load_names(), NameMap{});
    const auto result = nolt::set_name("garage", "node-7");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(names_path(home).string()), std::string::npos);
    EXPECT_NE(result.error().find(std::strerror(EISDIR)), std::string::npos) << result.error();
    EXPECT_TRUE(fs::is_directory(names_path(home) / "inside"));
}

// A names document of at least `bytes` bytes that is otherwise well formed.
std::string document_of_size(std::size_t bytes) {
    std::string document = "[names]\n";
    // Numbered labels keep the keys distinct, since a duplicate key would make the document
    // unusable. The loop stops at the first line that reaches the size, so the result may run over
    // by less than one line.
    for (int i = 0; document.size() < bytes; ++i) {
        document += "name" + std::to_string(i) + " = \"vorn://realm" + std::to_string(i) + ".vorn/\"\n";
    }
    return document;
}

struct SpecialFileCase {
    std::string name;
    // A plain function pointer suffices because the lambdas capture nothing. A failed ASSERT
    // inside one leaves only the lambda, not the test that called it.
    void (*prepare)(const fs::path& names, const fs::path& home);
};

// Things that can stand where the names file belongs and must never be
// read: each would block the reader, or feed it without end, or is not
// a file at all.
std::vector<SpecialFileCase> special_file_cases() {
    return {
        {"a FIFO", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [](const fs::path& f, const fs::path& home) {
             // The pipe is placed in the home, outside the browser directory, so the list of files
             // checked there stays the same for each case.
             ASSERT_EQ(::mkfifo((home / "pipe").c_str(), 0600), 0);
             fs::create_symlink(home / "pipe", f);
         }},
        {"a link to /dev/zero", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); }},
        {"a directory", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }},
        {"a valid map past the size limit",
         [](const fs::path& f, const fs::path&) { write_file(f, document_of_size(nolt::kMaxNamesFileBytes + 1)); }},
    };
}

// What a child process found: the number of names read, then the answers
// of a change and a removal ("ok" or the error text), one a line.
std::string try_every_operation() {
    // Runs in a child process, where a hang or crash cannot take the test down. The findings
    // travel back as text.
    std::string report = std::to_string(nolt::load_names().size()) + "\n";
    const auto set = nolt::set_name("garage", "node-7");
    report += (set ? std::string("ok") : set.error()) + "\n";
    // "name1" exists in the oversized map, so a removal that wrongly read that file would have
    // something to remove.
    const auto removed = nolt::remove_name("name1");
    report += removed ? std::string("ok") : removed.error();
    return report;
}

// Splits at newlines and keeps the last piece, so "0\na\nb" gives three lines and an empty text
// gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(Names, SpecialFilesReadAsEmptyAtOnceAndAreNeverReplaced) {
    for (const SpecialFileCase& c : special_file_cases()) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const fs::path file = names_path(home);
        fs::create_directories(file.parent_path());
        c.prepare(file, home.path());
        // symlink_status() looks at the link itself, so a link replaced by a regular file would be
        // noticed.
        const fs::file_status before = fs::symlink_status(file);

        const auto started = std::chrono::steady_clock::now();
        // The five seconds turn a hang into a failure. The stricter limit of two seconds below
        // then catches an answer that came, but slowly.
        const auto report = answer_within(std::chrono::seconds(5), try_every_operation);
        if (!report) {
            // ADD_FAILURE lets the loop go on, so one blocked case does not hide the others.
            ADD_FAILURE() << "the names operations blocked, ran out of memory or crashed";
            continue;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

        const std::vector<std::string> answers = lines_of(*report);
        // Exactly three lines are needed before they are indexed; a line break inside an error
        // text would also fail here.
        ASSERT_EQ(answers.size(), 3u) << *report;
        EXPECT_EQ(answers[0], "0") << "an unusable file reads as the empty map";
        // The change and the removal must both refuse with the same wording.
        for (const std::string& refusal : {answers[1], answers[2]}) {
            EXPECT_NE(refusal.find("names file " + file.string() + " cannot be read ("), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("it was left as it is"), std::string::npos) << refusal;
        }
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
        EXPECT_EQ(files_in(file.parent_path()), kNamesAndLock) << "nothing was written beside it";
    }
}

TEST(Names, AFileAtTheSizeLimitStillReads) {
    TempHome home;
    // The margin of 64 leaves room for the filler. Lines near the limit are 38 bytes, so the
    // document ends at least 27 bytes short; the 8 bytes that open the last entry leave 19, and 2
    // more are kept for its closing quote and newline.
    std::string document = document_of_size(nolt::kMaxNamesFileBytes - 64);
    document += "last = \"";
    document += std::string(nolt::kMaxNamesFileBytes - document.size() - 2, 'x');
    document += "\"\n";
    ASSERT_EQ(document.size(), nolt::kMaxNamesFileBytes);
    write_file(names_path(home), document);
    const NameMap names = nolt::load_names();
    // Compared with a direct parse of the same text, so a load that cut the file short would
    // differ.
    EXPECT_EQ(names, nolt::parse_names(document).value());
    EXPECT_TRUE(names.contains("last"));
}

TEST(SetName, RefusesAChangeThatWouldGrowTheFilePastTheLimit) {
    TempHome home;
    // Starts between 100 and 63 bytes below the limit. An origin of 200 characters cannot fit,
    // while the line for "short" needs 12 bytes and does.
    const std::string document = document_of_size(nolt::kMaxNamesFileBytes - 100);
    write_file(names_path(home), document);
    const auto result = nolt::set_name("long", std::string(200, 'x'));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("would grow past 1048576 bytes"), std::string::npos) << result.error();
    EXPECT_EQ(read_file(names_path(home)), document);
    // Shows that the limit applies to the size after the change, and that the refusal left no lock
    // behind.
    EXPECT_TRUE(nolt::set_name("short", "x")) << "a change that still fits is made";
}

TEST(SetName, GivesUpOnALockHeldByAnotherProcessAfterItsPatience) {
    struct Case {
        std::string name;
        std::chrono::milliseconds patience;
    };
    const std::vector<Case> cases = {{"a brief wait", std::chrono::milliseconds(250)},
                                     {"no wait", std::chrono::milliseconds(0)}};
    TempHome home;
    // Creates the lock file, which the child below opens without O_CREAT.
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    // += on a path appends without a separator, giving "names.toml.lock" in the same directory.
    const fs::path lock = fs::path(names_path(home)) += ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // A separate process takes the lock, and a byte through the pipe tells the test that it is
    // held. Without that signal set_name() might run first and succeed.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(lock.c_str(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)::write(ready[1], "x", 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // With the parent's write end closed, a child that failed to lock makes this return 0 instead
    // of blocking.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the holder could not take the lock";
    ::close(ready[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        const auto result = nolt::set_name("shop", "node-9", c.patience);
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(),
                  "names file " + names_path(home).string() + ": " + lock.string() + " is locked by another process");
        // Both bounds matter: with a patience of 250 ms the call must last at least 250 and less
        // than 1250 ms, and with 0 it must give up within a second.
        EXPECT_GE(waited, c.patience);
        EXPECT_LT(waited, c.patience + std::chrono::seconds(1));
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The kernel drops a flock when the last descriptor for it closes, and waitpid() makes sure
    // the holder is gone before this call.
    EXPECT_TRUE(nolt::set_name("shop", "node-9")) << "the lock is free once its holder is gone";
}

TEST(SetName, ReportsTheSystemErrorWhenTheDirectoryCannotBeMade) {
    struct Case {
        std::string name;
        fs::path blocker;  // a regular file placed where a directory is needed
        // The two places fail differently: making a directory beneath a regular file gives
        // ENOTDIR, while making one where a file already has the name gives EEXIST.
        int error;
    };
    const std::vector<Case> cases = {
        {".vorn is a file", ".vorn", ENOTDIR},
        {"browser is a file", ".vorn/browser", EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        write_file(home.path() / c.blocker, "keep me");
        const auto result = nolt::set_name("garage", "node-7");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), std::strerror(c.error));
        // The blocking file belongs to the user and must survive with its content.
        EXPECT_EQ(read_file(home.path() / c.blocker), "keep me");
    }
}

TEST(SetName, FailedWriteKeepsTheOldMapAndNoTemporaryFile) {
    TempHome home;
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    const std::string before = read_file(names_path(home));
    // Declared outside the braces so that the checks run after the limit's scope has ended.
    std::expected<NameMap, std::string> result;
    {
        // The file holds 26 bytes, so the limit is 34. The new map needs more than 200, so the
        // write fails after it has begun, the moment when a temporary file could be left behind.
        FileSizeLimit limit(before.size() + 8);
        result = nolt::set_name("shop", std::string(200, 'x'));
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), std::strerror(EFBIG));
    EXPECT_EQ(read_file(names_path(home)), before);
    EXPECT_EQ(files_in(names_path(home).parent_path()), kNamesAndLock);
}

TEST(SetName, ReplacesWithoutLeavingTemporaryFiles) {
    TempHome home;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(nolt::set_name("n" + std::to_string(i), "o"));
    EXPECT_EQ(files_in(names_path(home).parent_path()), kNamesAndLock);
    EXPECT_EQ(nolt::load_names().size(), 5u);
}

TEST(SetName, KeepsTheFileModeAndSymbolicLinks) {
    TempHome home;
    const fs::path real = home.path() / "dotfiles" / "names.toml";
    write_file(real, "[names]\ngarage = \"node-7\"\n");
    // Mode 0600 differs from the 0644 that a new file gets under the common umask of 022, so the
    // check at the end shows that the mode was carried over.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(names_path(home).parent_path());
    fs::create_symlink(real, names_path(home));

    ASSERT_TRUE(nolt::set_name("shop", "node-9"));
    // A rename onto the link's own path would have put a regular file in its place and left the
    // linked file out of date.
    EXPECT_TRUE(fs::is_symlink(names_path(home)));
    EXPECT_EQ(nolt::parse_names(read_file(real)), (NameMap{{"garage", "node-7"}, {"shop", "node-9"}}));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask removes the file type and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

struct RemoveNameCase {
    std::string name;
    std::optional<std::string> file;  // the names file before; nullopt: none at all
    std::string label;
    std::optional<NameMap> answer;  // nullopt: refused, the file kept byte for byte
    std::string error;              // a fragment of the refusal
};

// Removing a label that is not there counts as success and returns the map unchanged. Labels are
// trimmed and lower-cased as in set_name(), so "MY SHOP" removes "my shop".
TEST(RemoveName, RemovesOnlyWhatIsThere) {
    const std::string two = "[names]\ngarage = \"node-7\"\n\"my shop\" = \"vorn://shop.vorn/\"\n";
    const std::vector<RemoveNameCase> cases = {
        {"present", two, "  Garage ", NameMap{{"my shop", "vorn://shop.vorn/"}}, ""},
        {"quoted label", two, "MY SHOP", NameMap{{"garage", "node-7"}}, ""},
        {"absent", two, "shop", NameMap{{"garage", "node-7"}, {"my shop", "vorn://shop.vorn/"}}, ""},
        {"no file at all", std::nullopt, "garage", NameMap{}, ""},
        {"blank label", two, " \t\u3000", std::nullopt, "empty label"},
        {"unreadable file", "[names]\ngarage = \"node-7\"\nshop = 7\n", "garage", std::nullopt,
         "is not a valid names file"},
        {"not UTF-8", "[names]\ngarage = \"\xff\"\n", "garage", std::nullopt, "not UTF-8"},
    };
    for (const RemoveNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        if (c.file) write_file(names_path(home), *c.file);
        const auto result = nolt::remove_name(c.label);
        if (c.answer) {
            ASSERT_TRUE(result) << result.error();
            EXPECT_EQ(*result, *c.answer);
            EXPECT_EQ(nolt::load_names(), *c.answer);
        } else {
            ASSERT_FALSE(result);
            EXPECT_NE(result.error().find(c.error), std::string::npos) << result.error();
        }
        // The file is parsed again only when an answer is expected; the refused cases stop at the
        // first test, so an unusable document is never dereferenced.
        if (!c.file) {
            EXPECT_FALSE(fs::exists(home.path() / ".vorn")) << "removing from nothing creates nothing";
        } else if (!c.answer || *c.answer == *nolt::parse_names(*c.file)) {
            EXPECT_EQ(read_file(names_path(home)), *c.file) << "an unchanged map is not rewritten";
        }
    }
}

TEST(SetName, ChangesFromManyWritersAtOnceAllLand) {
    // Each writer opens the lock file anew, so threads contend for it just
    // as separate processes do.
    TempHome home;
    // Four writers with 15 labels each, from "w0-0" to "w3-14", make 60 distinct entries. If
    // reading and writing back were not under one lock, a writer could overwrite another's entry
    // and the count would fall short.
    constexpr int kWriters = 4;
    constexpr int kEach = 15;
    std::vector<std::thread> writers;
    // Each thread writes to its own slot, so no lock is needed, and the slots are read after the
    // joins.
    std::vector<std::string> failures(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w, &failures] {
            for (int i = 0; i < kEach; ++i) {
                const auto result = nolt::set_name("w" + std::to_string(w) + "-" + std::to_string(i), "o");
                if (!result) failures[w] = result.error();
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    EXPECT_EQ(nolt::load_names().size(), static_cast<std::size_t>(kWriters * kEach));
    EXPECT_EQ(files_in(names_path(home).parent_path()), kNamesAndLock);
}

TEST(SetName, RemovesTemporaryFilesOfWritersThatDied) {
    TempHome home;
    ASSERT_TRUE(nolt::set_name("garage", "node-7"));
    const fs::path dir = names_path(home).parent_path();
    // The number after "tmp-" is the writer's process id, and it decides whether the file is
    // abandoned. The live one uses the test's own id, which is certain to be running.
    const std::string dead = "names.toml.tmp-" + std::to_string(gone_pid()) + "-42";
    const std::string alive = "names.toml.tmp-" + std::to_string(::getpid()) + "-42";
    // Near misses that must be kept: an id that is not a number, a name without id, and another
    // file's temporary.
    const std::vector<std::string> not_ours = {"names.toml.tmp-x-1", "names.toml.tmp", "other.tmp-1-1"};
    for (const std::string& name : {dead, alive}) write_file(dir / name, "[names]\n");
    for (const std::string& name : not_ours) write_file(dir / name, "keep");

    // The clean-up is part of an ordinary change, so no separate call is made for it.
    ASSERT_TRUE(nolt::set_name("shop", "node-9"));
    EXPECT_FALSE(fs::exists(dir / dead));
    EXPECT_TRUE(fs::exists(dir / alive)) << "a running process may still be writing it";
    for (const std::string& name : not_ours) EXPECT_EQ(read_file(dir / name), "keep") << name;
}

}  // namespace
