/*
 * Runs the file helpers against a real file system: bounded whole-file reads, replacement through
 * a temporary path, locking, directory chains and the home lookup. Table-driven tests give each
 * case a fresh TempDir, so what one case leaves on disk cannot reach the next. Failures are
 * compared by kind or step as well as by exact message text, mostly the strerror text of an errno,
 * so rewording a message breaks these tests. An ASSERT inside a case loop ends the whole test, and
 * later cases then do not run.
 */
#include "files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nolt::ReadFailure;
using nolt::testing::answer_within;
using nolt::testing::read_file;
using nolt::testing::TempDir;
using nolt::testing::TempHome;
using nolt::testing::write_file;

TEST(ReadWholeFile, TellsMissingFromUnreadable) {
    struct Case {
        std::string name;
        // A plain function pointer: the lambdas in the table capture nothing and get the root
        // directory as their argument.
        void (*prepare)(const fs::path& root);
        fs::path path;
        std::optional<ReadFailure> failure;  // nullopt: reads "content"
        // The errno whose strerror text must be the message; not read when the case succeeds.
        int error;
    };
    // A path below a regular file fails with ENOTDIR instead of ENOENT, yet counts as Missing just
    // like an absent file. A directory does exist, so it gets NotRegular.
    const std::vector<Case> cases = {
        {"regular file", [](const fs::path& r) { write_file(r / "f", "content"); }, "f", std::nullopt, 0},
        {"nothing there", [](const fs::path&) {}, "f", ReadFailure::Missing, ENOENT},
        {"parent is a file", [](const fs::path& r) { write_file(r / "p", "x"); }, "p/f", ReadFailure::Missing, ENOTDIR},
        {"a directory", [](const fs::path& r) { fs::create_directory(r / "f"); }, "f", ReadFailure::NotRegular, EISDIR},
        {"a dangling link", [](const fs::path& r) { fs::create_symlink(r / "gone", r / "f"); }, "f",
         ReadFailure::Missing, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        c.prepare(root.path());
        const auto read = nolt::read_whole_file(root.path() / c.path);
        if (!c.failure) {
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, "content");
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, *c.failure);
        EXPECT_EQ(read.error().message, std::strerror(c.error));
    }
}

// Opening a FIFO for reading normally waits for a writer, /dev/zero has no end, and /dev/null
// would pass for an empty file. All are refused by file type, also when a link leads to them.
TEST(ReadWholeFile, ReadsOnlyRegularFilesAndNeverBlocks) {
    struct Case {
        std::string name;
        void (*prepare)(const fs::path& root);  // makes root / "f"
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& r) { ASSERT_EQ(::mkfifo((r / "f").c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [](const fs::path& r) {
             // Inside this lambda a failed ASSERT returns from the lambda alone; the case itself
             // still goes on to the read.
             ASSERT_EQ(::mkfifo((r / "pipe").c_str(), 0600), 0);
             fs::create_symlink(r / "pipe", r / "f");
         }},
        {"a link to /dev/zero", [](const fs::path& r) { fs::create_symlink("/dev/zero", r / "f"); }},
        {"a link to /dev/null", [](const fs::path& r) { fs::create_symlink("/dev/null", r / "f"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        c.prepare(root.path());
        const fs::path file = root.path() / "f";
        // The bound turns a read that blocks into a failed case instead of a hung run. Both
        // results are flattened to text: "read 5 bytes" for a success, or the number of the
        // failure kind, a space and the message.
        const auto answer = answer_within(std::chrono::seconds(5), [&file] {
            const auto read = nolt::read_whole_file(file);
            if (read) return "read " + std::to_string(read->size()) + " bytes";
            return std::to_string(static_cast<int>(read.error().kind)) + " " + read.error().message;
        });
        if (!answer) {
            ADD_FAILURE() << "the read blocked, ran out of memory or crashed";
            continue;
        }
        EXPECT_EQ(*answer, std::to_string(static_cast<int>(ReadFailure::NotRegular)) + " not a regular file");
    }
}

TEST(ReadWholeFile, StopsAtTheCallersLimit) {
    struct Case {
        std::string name;
        std::size_t size;
        std::size_t limit;
        bool fits;
    };
    // The limit is inclusive: 100000 bytes fit a limit of 100000 and 100001 do not. An empty file
    // therefore fits even a limit of 0.
    const std::vector<Case> cases = {
        {"empty, no room", 0, 0, true},
        {"one byte, no room", 1, 0, false},
        {"exactly the limit", 100000, 100000, true},
        {"one byte past the limit", 100001, 100000, false},
        {"far past the limit", 1 << 20, 16, false},
        {"below the limit", 10, 1 << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const std::string content(c.size, 'x');
        write_file(root.path() / "f", content);
        const auto read = nolt::read_whole_file(root.path() / "f", c.limit);
        if (c.fits) {
            ASSERT_TRUE(read) << read.error().message;
            EXPECT_EQ(*read, content);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind, ReadFailure::TooLarge);
            // The message names the caller's limit, not the size of the file.
            EXPECT_EQ(read.error().message, "larger than " + std::to_string(c.limit) + " bytes");
        }
    }
}

TEST(ReadWholeFile, KeepsEveryByte) {
    TempDir root;
    std::string bytes;
    // 7 and 256 share no factor, so i * 7 cut to a byte runs through all 256 values, zero bytes
    // and line ends included. 70000 bytes is also more than 64 KiB, so a read that stops there is
    // noticed.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7));
    write_file(root.path() / "bin", bytes);
    EXPECT_EQ(nolt::read_whole_file(root.path() / "bin").value(), bytes);
}

TEST(ReplaceFile, ModeFollowsItsRule) {
    struct Case {
        mode_t mode;
        mode_t umask;
        nolt::ModeRule rule;
        mode_t expected;
    };
    using enum nolt::ModeRule;
    // LimitedByUmask clears the umask's bits from the mode: 0666 under 022 gives 0644, and 0600
    // under 0277 gives 0400. Exact gives the mode as asked, so 0600 under 0277 stays 0600.
    const std::vector<Case> cases = {
        {0600, 0, LimitedByUmask, 0600},
        {0644, 0, LimitedByUmask, 0644},
        {0666, 022, LimitedByUmask, 0644},
        {0600, 0277, LimitedByUmask, 0400},
        {0600, 0277, Exact, 0600},
        {0644, 0077, Exact, 0644},
        {0600, 0, Exact, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::oct << c.mode << " umask " << c.umask << " rule " << static_cast<int>(c.rule));
        TempDir root;
        const fs::path target = root.path() / "doc";
        write_file(target, "old");
        // No case expects 0666, so a replacement that inherited the old file's mode would show.
        fs::permissions(target, fs::perms(0666));
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // could otherwise leave the test with it still changed.
        const mode_t saved_umask = ::umask(c.umask);
        const auto replaced = nolt::replace_file(target, "new", c.mode, root.path() / "doc.tmp", c.rule);
        ::umask(saved_umask);
        ASSERT_TRUE(replaced) << replaced.error().message;
        EXPECT_EQ(read_file(target), "new");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        EXPECT_FALSE(fs::exists(root.path() / "doc.tmp"));
    }
}

TEST(LockFile, WaitsItsPatienceForAnotherHolderThenGivesUp) {
    TempDir root;
    const fs::path lock_path = root.path() / "doc.lock";
    // Declared outside the block so that the lock outlives `first`, from which it is moved.
    std::optional<nolt::FileLock> held;
    {
        auto first = nolt::lock_file(lock_path, std::chrono::milliseconds(0));
        ASSERT_TRUE(first) << first.error();
        held.emplace(std::move(*first));
    }
    // The lock is still held in `held`, so this call has to use up its 50 ms and fail.
    const auto refused = nolt::lock_file(lock_path, std::chrono::milliseconds(50));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), lock_path.string() + " is locked by another process");

    // Let go while the next one waits: it gets the lock.
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.reset();
    });
    // The patience of 10 s is far above the 50 ms until the release, so a slow machine does not
    // change the result.
    const auto next = nolt::lock_file(lock_path, std::chrono::seconds(10));
    // Joined before anything can return early: destroying a thread that is still joinable
    // terminates the program.
    release.join();
    EXPECT_TRUE(next) << next.error();

    // A lock file that cannot be created reports the errno text, not the "locked by another
    // process" message. The missing parent directory is not made.
    const auto no_dir = nolt::lock_file(root.path() / "missing" / "doc.lock", std::chrono::seconds(0));
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error(), std::strerror(ENOENT));
}

TEST(ReplaceFile, StepsThatFailLeaveTheTargetAlone) {
    struct Case {
        std::string name;
        fs::path blocker;  // a non-empty directory placed here
        nolt::ReplaceStep step;
        bool target_kept;
    };
    const std::vector<Case> cases = {
        {"temporary path taken by a folder", "doc.tmp", nolt::ReplaceStep::WriteTemp, true},
        {"target is a folder", "doc", nolt::ReplaceStep::Rename, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path target = root.path() / "doc";
        if (c.target_kept) write_file(target, "old");
        // Writing a file below the blocker's path turns the blocker itself into a non-empty
        // directory.
        write_file(root.path() / c.blocker / "inside", "x");
        const auto replaced = nolt::replace_file(target, "new", 0600, root.path() / "doc.tmp");
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error().step, c.step);
        // Both steps meet a directory where a file should go, so the message is the same and the
        // step alone tells them apart.
        EXPECT_EQ(replaced.error().message, std::strerror(EISDIR));
        if (c.target_kept) {
            EXPECT_EQ(read_file(target), "old");
        }
    }
}

TEST(TempPathBeside, StaysInTheTargetsDirectoryAndDiffers) {
    const fs::path target = "/some/dir/names.toml";
    const fs::path a = nolt::temp_path_beside(target);
    const fs::path b = nolt::temp_path_beside(target);
    // A rename cannot cross file systems, so the temporary file has to sit in the target's own
    // directory.
    EXPECT_EQ(a.parent_path(), target.parent_path());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(a.filename().string().rfind("names.toml.tmp-", 0), 0u);
    EXPECT_NE(a, b);
}

TEST(MakeDirectories, CreatesParentsAndReportsWhatIsInTheWay) {
    struct Case {
        std::string name;
        std::optional<fs::path> file_in_the_way;
        fs::path dir;
        std::optional<int> error;
    };
    // The errno depends on where the file stands: as a parent it gives ENOTDIR, as the last
    // component EEXIST. A directory that already exists counts as success.
    const std::vector<Case> cases = {
        {"fresh chain", std::nullopt, "a/b/c", std::nullopt},
        {"already there", std::nullopt, ".", std::nullopt},
        {"trailing slash", std::nullopt, "a/b/", std::nullopt},
        {"file as parent", "a", "a/b/c", ENOTDIR},
        {"file at the end", "a/b", "a/b", EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        if (c.file_in_the_way) write_file(root.path() / *c.file_in_the_way, "x");
        const auto made = nolt::make_directories(root.path() / c.dir);
        if (c.error) {
            ASSERT_FALSE(made);
            EXPECT_EQ(made.error(), std::strerror(*c.error));
        } else {
            ASSERT_TRUE(made) << made.error();
            EXPECT_TRUE(fs::is_directory(root.path() / c.dir));
        }
    }
}

TEST(HomeDirectory, PrefersHome) {
    TempHome home;
    EXPECT_EQ(nolt::home_directory(), home.path());
    nolt::testing::ScopedEnv empty("HOME", "");
    // With HOME empty, another directory or no answer would both pass; an empty path would not,
    // because paths built on it would be relative.
    EXPECT_NE(nolt::home_directory(), std::optional<fs::path>(""));
}

}  // namespace
