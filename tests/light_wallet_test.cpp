/*
 * Exercises the wallet file's whole life in throwaway home directories: where it is placed,
 * saving, loading, wiping and revealing its folder. Placement is tested both through the
 * environment of this machine and through a WalletHost passed in, which lets the macOS rules run
 * on Linux. The save tests hold that a document is checked before anything is created, is stored
 * byte for byte, and replaces the old file only once it is complete. Error texts begin with the
 * step that failed, and the tests compare those prefixes, so they are part of the contract.
 */
#include "light_wallet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "folder_opener.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nolt::HostSystem;
using nolt::Json;
using nolt::WalletHost;
using nolt::testing::FileSizeLimit;
using nolt::testing::read_file;
using nolt::testing::ScopedEnv;
using nolt::testing::TempDir;
using nolt::testing::TempHome;
using nolt::testing::write_file;

// Compared byte for byte with the file that a save creates, so a change to the readme text has to
// be made here too.
const std::string kReadme =
    "NOLT light wallet\n"
    "Keys and vorn0 address for the disposable browser wallet.\n"
    "On Mac: this folder is under iCloud Drive when available.\n"
    "On Linux/Windows: this is the local wallet directory \xE2\x80\x94 do not share "
    "light-wallet.json.\n"
    "Lose this file + passkey = lose light-wallet VORN.\n";

// The indentation and line breaks matter: a save that parsed and rewrote the document would not
// give back the same bytes.
const std::string kDocument = R"({
  "version": 2,
  "passkeyCredId": "cred",
  "address": "vorn01qqqq",
  "balance": 12.5,
  "txs": []
})";

// The wallet directory on this machine with no XDG_DATA_HOME.
fs::path local_dir(const TempHome& home) { return home.path() / ".local" / "share" / "NOLT" / "light-wallet"; }

// Whether this path is a directory decides between iCloud and local storage on a Mac.
fs::path icloud_drive(const fs::path& home) { return home / "Library" / "Mobile Documents" / "com~apple~CloudDocs"; }

// Returns the permission bits, or ~0u when stat fails; no real mode has that value, so a missing
// file fails the comparison.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return ~0u;
    return info.st_mode & 07777;
}

// Directory iteration has no fixed order, so the names are sorted. Sorting goes by byte value,
// which puts README.txt before light-wallet.json.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Both storageKind and icloud come from the one flag, so an expectation cannot contradict itself.
// `exists` is about the wallet file, not its folder.
Json expected_info(std::string platform, bool icloud, std::string label, const fs::path& dir, bool exists) {
    return Json{
        {"platform", platform},      {"storageKind", icloud ? "icloud" : "local"},       {"storageLabel", label},
        {"directory", dir.string()}, {"filePath", (dir / "light-wallet.json").string()}, {"exists", exists},
        {"icloud", icloud}};
}

TEST(WalletInfo, OnThisMachine) {
    struct Case {
        std::string name;
        std::optional<std::string> xdg;  // relative to HOME when not absolute-marked
        // When set, `xdg` is joined to the temporary home to make an absolute path; otherwise it
        // is passed as it stands.
        bool xdg_absolute;
        bool make_icloud_drive;
        fs::path expected_base;  // relative to HOME
    };
    const std::vector<Case> cases = {
        {"default data dir", std::nullopt, false, false, ".local/share"},
        {"XDG_DATA_HOME", "data", true, false, "data"},
        {"relative XDG_DATA_HOME ignored", "data", false, false, ".local/share"},
        {"iCloud Drive folder does not apply off macOS", std::nullopt, false, true, ".local/share"},
    };
    // The home is set up before XDG_DATA_HOME, since an absolute value is built from the home's
    // path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        std::optional<std::string> xdg;
        if (c.xdg) xdg = c.xdg_absolute ? (home.path() / *c.xdg).string() : *c.xdg;
        ScopedEnv env("XDG_DATA_HOME", xdg);
        if (c.make_icloud_drive) fs::create_directories(icloud_drive(home.path()));

        const fs::path dir = home.path() / c.expected_base / "NOLT" / "light-wallet";
        const Json info = nolt::light_wallet_info();
        EXPECT_EQ(info.dump(), expected_info("linux", false, "This computer (local folder)", dir, false).dump());
        EXPECT_FALSE(fs::exists(dir)) << "asking where must create nothing";
    }
}

// Here the host is an argument, so neither the environment nor the system running the test takes
// part in the choice.
TEST(WalletInfo, ForEachKindOfHost) {
    TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path data = root.path() / "data";
    fs::create_directories(icloud_drive(home));
    const fs::path file_home = root.path() / "file-home";
    // Puts a plain file where the iCloud Drive folder would be: that the path exists is not
    // enough, it has to be a directory.
    write_file(icloud_drive(file_home), "not a folder");

    struct Case {
        std::string name;
        WalletHost host;
        Json expected;
    };
    // On iCloud Drive the wallet sits directly in NOLT, while local storage adds a light-wallet
    // folder below it. The local base is the data directory, then the home, then the current
    // directory, taking the first one known. The Mac without iCloud Drive uses the root as its
    // home, which has no Library folder.
    const std::vector<Case> cases = {
        {"mac with iCloud Drive",
         {HostSystem::MacOS, home, data},
         expected_info("macos", true, "iCloud Drive / NOLT", icloud_drive(home) / "NOLT", false)},
        {"mac without iCloud Drive",
         {HostSystem::MacOS, root.path(), data},
         expected_info("macos", false, "This Mac (iCloud Drive unavailable)", data / "NOLT" / "light-wallet", false)},
        {"mac whose iCloud Drive path is a file",
         {HostSystem::MacOS, file_home, data},
         expected_info("macos", false, "This Mac (iCloud Drive unavailable)", data / "NOLT" / "light-wallet", false)},
        {"linux ignores iCloud Drive",
         {HostSystem::Linux, home, data},
         expected_info("linux", false, "This computer (local folder)", data / "NOLT" / "light-wallet", false)},
        {"no data dir falls back to home",
         {HostSystem::Linux, home, std::nullopt},
         expected_info("linux", false, "This computer (local folder)", home / "NOLT" / "light-wallet", false)},
        {"nothing known falls back to the current dir",
         {HostSystem::Linux, std::nullopt, std::nullopt},
         expected_info("linux", false, "This computer (local folder)", fs::path(".") / "NOLT" / "light-wallet", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nolt::light_wallet_info(c.host).dump(), c.expected.dump());
    }
}

TEST(WalletSave, FirstSaveCreatesFolderReadmeAndPrivateFile) {
    TempHome home;
    const auto saved = nolt::light_wallet_save(kDocument);
    ASSERT_TRUE(saved) << saved.error();
    const fs::path dir = local_dir(home);
    EXPECT_EQ(saved->dump(), expected_info("linux", false, "This computer (local folder)", dir, true).dump());
    EXPECT_EQ(read_file(dir / "light-wallet.json"), kDocument);
    EXPECT_EQ(read_file(dir / "README.txt"), kReadme);
    // Counts bytes, not characters: the dash in the text takes three of them.
    EXPECT_EQ(kReadme.size(), 274u);
    EXPECT_EQ(mode_of(dir / "light-wallet.json"), 0600u);
    // The exact listing also shows that a successful save leaves no temporary or lock file in the
    // folder.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"README.txt", "light-wallet.json"}));
}

TEST(WalletSave, StoresAnyJsonExactlyAsSent) {
    // Any JSON value is accepted, not just objects, and the spaces and line ends around it are
    // kept.
    const std::vector<std::string> documents = {
        kDocument,
        "[]",
        "7",
        "  \"text\"\n",
        "null",
        "{\"z\":1,\"a\":{\"\xC3\xA9\":[true]}}",
        "{\n    \"deep\": [1, 2,\n 3]\n}\n",
    };
    TempHome home;
    // All documents share one home, so from the second on each save replaces an existing wallet.
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        ASSERT_TRUE(nolt::light_wallet_save(document));
        EXPECT_EQ(read_file(local_dir(home) / "light-wallet.json"), document);
        const auto loaded = nolt::light_wallet_load();
        ASSERT_TRUE(loaded);
        // Load returns the stored text as a JSON string, not the parsed value: after saving 7 the
        // answer is the string "7".
        EXPECT_EQ(*loaded, Json(document));
    }
}

TEST(WalletSave, GoesToICloudDriveOnAMacThatHasIt) {
    TempDir root;
    const WalletHost mac{HostSystem::MacOS, root.path(), root.path() / "Library" / "Application Support"};
    fs::create_directories(icloud_drive(root.path()));
    const auto saved = nolt::light_wallet_save(kDocument, mac);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE((*saved)["icloud"].get<bool>());
    const fs::path dir = icloud_drive(root.path()) / "NOLT";
    EXPECT_EQ(read_file(dir / "light-wallet.json"), kDocument);
    EXPECT_EQ(read_file(dir / "README.txt"), kReadme);
    // With iCloud Drive in use, the local data directory must not even be created.
    EXPECT_FALSE(fs::exists(root.path() / "Library" / "Application Support"));
}

TEST(WalletSave, PrivateModeDoesNotDependOnLeftoversOrUmask) {
    // 0277 takes away the owner's write bit and 0777 takes away every bit, so a mode that went
    // through the umask could not come out as 0600.
    for (const mode_t umask : {0000, 0022, 0077, 0277, 0777}) {
        SCOPED_TRACE(umask);
        TempHome home;
        const fs::path dir = local_dir(home);
        // This also creates the wallet folder while the umask is still the normal one. Under 0777
        // a folder made during the save would have no permissions at all.
        write_file(dir / "light-wallet.json.tmp", "old leftover");
        fs::permissions(dir / "light-wallet.json.tmp", fs::perms(0644));
        write_file(dir / "light-wallet.json", "{}");
        // The old wallet is readable by everyone, so a save that kept its mode would fail the
        // check for 0600.
        fs::permissions(dir / "light-wallet.json", fs::perms(0666));

        // The umask is set back before the checks, so that it affects nothing but the save.
        const mode_t saved_umask = ::umask(umask);
        const auto saved = nolt::light_wallet_save(kDocument);
        ::umask(saved_umask);
        ASSERT_TRUE(saved) << saved.error();
        EXPECT_EQ(mode_of(dir / "light-wallet.json"), 0600u);
        EXPECT_EQ(read_file(dir / "light-wallet.json"), kDocument);
    }
}

TEST(WalletSave, SavesAtTheSameTimeNeverClash) {
    TempHome home;
    constexpr int kSavers = 4;
    constexpr int kEach = 25;
    // Each thread writes to its own element and the vector does not grow, so no lock is needed.
    // The strings are read after the joins.
    std::vector<std::string> failures(kSavers);
    std::vector<std::thread> savers;
    for (int s = 0; s < kSavers; ++s) {
        savers.emplace_back([s, &failures] {
            for (int i = 0; i < kEach; ++i) {
                const auto saved = nolt::light_wallet_save("[" + std::to_string(s) + "]");
                // A later failure of the same saver overwrites an earlier one; one message is
                // enough to fail the test.
                if (!saved) failures[s] = saved.error();
            }
        });
    }
    for (std::thread& saver : savers) saver.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
    // Any saver may be the last, so the digit is open, but the file must hold one whole document,
    // such as [2], and not a mixture.
    EXPECT_THAT(read_file(local_dir(home) / "light-wallet.json"), ::testing::MatchesRegex("\\[[0-3]\\]"));
    EXPECT_EQ(files_in(local_dir(home)), (std::vector<std::string>{"README.txt", "light-wallet.json"}));
}

TEST(WalletSave, RemovesTemporaryFilesOfSavesThatDied) {
    TempHome home;
    const fs::path dir = local_dir(home);
    // A child that exits at once and is then waited for gives a process id that belonged to a real
    // process and is no longer in use.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = "light-wallet.json.tmp-" + std::to_string(gone) + "-7";
    // This name carries the id of the test process itself, which is running, so the file has to be
    // taken for a save in progress and kept.
    const std::string alive = "light-wallet.json.tmp-" + std::to_string(::getpid()) + "-7";
    write_file(dir / dead, "{\"half");
    write_file(dir / alive, "{\"half");
    // Without a process id in its name this file cannot be tied to a dead save, so it stays.
    write_file(dir / "light-wallet.json.tmp", "older kind of leftover");

    ASSERT_TRUE(nolt::light_wallet_save(kDocument));
    EXPECT_EQ(files_in(dir),
              (std::vector<std::string>{"README.txt", "light-wallet.json", "light-wallet.json.tmp", alive}));
}

TEST(WalletSave, TextNoReaderCouldHoldIsRefusedNotFatal) {
    // 100000 nested arrays would exhaust the stack of a parser that recursed without a limit; the
    // save has to answer with an error instead.
    const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"b\":1}";
    // The numbers are valid by JSON's grammar but lie beyond the largest double, about 1.8e308.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[1e400]", "number overflow"},
        {"{\"balance\": -1e400}", "number overflow"},
        {"1e99999", "number overflow"},
        {deep, "nesting deeper than"},
    };
    for (const auto& [input, reason] : cases) {
        // Shortened because the nested input is over 200000 characters long.
        SCOPED_TRACE(input.substr(0, 40));
        TempHome home;
        const auto saved = nolt::light_wallet_save(input);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().rfind("invalid wallet json: ", 0), 0u) << saved.error();
        EXPECT_NE(saved.error().find(reason), std::string::npos) << saved.error();
        // The check comes before any directory is made, so a refused first save leaves the home
        // untouched.
        EXPECT_FALSE(fs::exists(home.path() / ".local")) << "nothing is created";
    }
}

TEST(WalletSave, ReadmeIsWrittenOnlyWhenAbsent) {
    TempHome home;
    const fs::path readme = local_dir(home) / "README.txt";
    ASSERT_TRUE(nolt::light_wallet_save("{}"));
    // Stands for a user's edit: a later save must leave it alone, whereas a deleted readme comes
    // back with the next save.
    write_file(readme, "my own notes");
    ASSERT_TRUE(nolt::light_wallet_save("[]"));
    EXPECT_EQ(read_file(readme), "my own notes");
    fs::remove(readme);
    ASSERT_TRUE(nolt::light_wallet_save("[1]"));
    EXPECT_EQ(read_file(readme), kReadme);
}

TEST(WalletSave, RefusesInvalidJsonAndTouchesNothing) {
    // The last input is a quoted 0xFF byte, which cannot occur in UTF-8, so bad encoding is
    // refused along with bad syntax.
    const std::vector<std::string> inputs = {"{", "", "   ", "[1,]", "{'a':1}", "nul", "{\"a\":1} extra", "\"\xff\""};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        TempHome home;
        const auto first = nolt::light_wallet_save(input);
        ASSERT_FALSE(first);
        EXPECT_EQ(first.error().rfind("invalid wallet json: ", 0), 0u) << first.error();
        // Something has to follow the prefix, so the caller also learns what is wrong with the
        // text.
        EXPECT_GT(first.error().size(), std::string("invalid wallet json: ").size());
        EXPECT_FALSE(fs::exists(home.path() / ".local")) << "nothing is created";

        // The same input is tried again with a wallet in place: the refusal must leave the stored
        // document and the folder's contents as they were.
        ASSERT_TRUE(nolt::light_wallet_save(kDocument));
        const auto again = nolt::light_wallet_save(input);
        ASSERT_FALSE(again);
        EXPECT_EQ(read_file(local_dir(home) / "light-wallet.json"), kDocument);
        EXPECT_EQ(files_in(local_dir(home)), (std::vector<std::string>{"README.txt", "light-wallet.json"}));
    }
}

TEST(WalletSave, FailuresNameTheirStepAndLoseNothing) {
    struct Case {
        std::string name;
        fs::path blocker;  // relative to the wallet dir's parent-of-parent (".../share")
        bool blocker_is_dir;
        std::string error;
    };
    // The blocker moves one level down from case to case. A file at NOLT stops its child with
    // ENOTDIR, and a file at the wallet folder's own path gives EEXIST. A folder at the wallet's
    // path lets the temporary file be written and fails at the rename.
    const std::vector<Case> cases = {
        {"NOLT is a file", "NOLT", false, "create dir: " + std::string(std::strerror(ENOTDIR))},
        {"wallet dir is a file", "NOLT/light-wallet", false, "create dir: " + std::string(std::strerror(EEXIST))},
        {"wallet path is a folder", "NOLT/light-wallet/light-wallet.json", true,
         "rename: " + std::string(std::strerror(EISDIR))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const fs::path share = home.path() / ".local" / "share";
        const fs::path blocker = share / c.blocker;
        if (c.blocker_is_dir)
            write_file(blocker / "inside", "keep me");
        else
            write_file(blocker, "keep me");

        const auto saved = nolt::light_wallet_save(kDocument);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), c.error);
        // What stood in the way belongs to the user, so a failed save must not delete or empty it.
        EXPECT_EQ(read_file(c.blocker_is_dir ? blocker / "inside" : blocker), "keep me");
        // Every save has a temporary file of its own, so none is left behind.
        std::error_code error;
        // In the first two cases the wallet folder is not a directory. The overload taking an
        // error code then gives an empty range instead of throwing.
        for (const auto& entry : fs::directory_iterator(local_dir(home), error)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("light-wallet.json.tmp")) << entry.path();
        }
    }
}

TEST(WalletSave, FailedWriteKeepsThePreviousWallet) {
    TempHome home;
    ASSERT_TRUE(nolt::light_wallet_save(kDocument));
    // Declared outside the block so that the result is still there once the limit has ended.
    std::expected<Json, std::string> saved;
    {
        // The limit is one byte above the size of the stored wallet, while the new document has
        // 4098 bytes. Being brackets around spaces it is valid JSON, so it passes the check and
        // fails at the write. The block ends the limit before the checks run.
        FileSizeLimit limit(kDocument.size() + 1);
        saved = nolt::light_wallet_save("[" + std::string(4096, ' ') + "]");
    }
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "write tmp: " + std::string(std::strerror(EFBIG)));
    EXPECT_EQ(read_file(local_dir(home) / "light-wallet.json"), kDocument);
    // The partly written temporary file has to be removed as well.
    EXPECT_EQ(files_in(local_dir(home)), (std::vector<std::string>{"README.txt", "light-wallet.json"}));
}

TEST(WalletLoad, AnswersNullWithoutAWalletFile) {
    struct Case {
        std::string name;
        void (*prepare)(const fs::path& dir);
        std::optional<std::string> error;  // nullopt: answers null
    };
    // A folder at the wallet's path counts as no wallet, and a temporary file is not taken for
    // one. In the last case 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue, which
    // is an error and not a null answer, since a file does exist.
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) {}, std::nullopt},
        {"folder at the file's path", [](const fs::path& dir) { fs::create_directories(dir / "light-wallet.json"); },
         std::nullopt},
        {"only a temporary file", [](const fs::path& dir) { write_file(dir / "light-wallet.json.tmp", "{}"); },
         std::nullopt},
        {"not UTF-8", [](const fs::path& dir) { write_file(dir / "light-wallet.json", "\"\xc3\x28\""); },
         "read wallet: " + std::string(std::strerror(EILSEQ))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        c.prepare(local_dir(home));
        const auto loaded = nolt::light_wallet_load();
        if (c.error) {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error(), *c.error);
        } else {
            ASSERT_TRUE(loaded) << loaded.error();
            EXPECT_TRUE(loaded->is_null());
        }
    }
}

TEST(WalletWipe, RemovesOnlyTheWalletFile) {
    TempHome home;
    // Wiping when there is no wallet is a success, so callers need not ask first.
    const auto nothing = nolt::light_wallet_wipe();
    ASSERT_TRUE(nothing);
    EXPECT_FALSE((*nothing)["exists"].get<bool>());

    ASSERT_TRUE(nolt::light_wallet_save(kDocument));
    write_file(local_dir(home) / "light-wallet.json.tmp", "leftover");
    const auto wiped = nolt::light_wallet_wipe();
    ASSERT_TRUE(wiped) << wiped.error();
    EXPECT_FALSE((*wiped)["exists"].get<bool>());
    // The readme and the leftover temporary file both survive; the wipe takes away the wallet file
    // alone.
    EXPECT_EQ(files_in(local_dir(home)), (std::vector<std::string>{"README.txt", "light-wallet.json.tmp"}));
    EXPECT_TRUE(nolt::light_wallet_load()->is_null());

    // A wipe does not end the folder's use: the next save and load work as before.
    ASSERT_TRUE(nolt::light_wallet_save("[]"));
    EXPECT_EQ(*nolt::light_wallet_load(), Json("[]"));
}

TEST(WalletReveal, PreparesTheFolderAndHandsItToTheOpener) {
    struct Case {
        std::string name;
        std::string data_dir;  // under HOME; may hold shell syntax, which must stay inert
        std::optional<std::string> opener_error;
    };
    const std::vector<Case> cases = {
        {"plain", "data", std::nullopt},
        {"shell syntax in the path", "a b;$(touch pwned)`id`'\"", std::nullopt},
        {"opener fails", "data", "no file manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        ScopedEnv xdg("XDG_DATA_HOME", (home.path() / c.data_dir).string());
        const fs::path dir = home.path() / c.data_dir / "NOLT" / "light-wallet";
        std::vector<std::string> opened;
        // The return type is spelled out because the two return statements, an unexpected value
        // and empty braces, do not give one type to deduce. The fake opener records the path and
        // starts no program.
        const nolt::FolderOpener opener = [&](const std::string& path) -> std::expected<void, std::string> {
            EXPECT_TRUE(fs::is_directory(path)) << "the folder exists before it is opened";
            opened.push_back(path);
            if (c.opener_error) return std::unexpected(*c.opener_error);
            return {};
        };
        const auto revealed = nolt::light_wallet_reveal(opener);
        // The opener is called once, with the path exactly as it is, neither quoted nor escaped.
        EXPECT_EQ(opened, std::vector<std::string>{dir.string()});
        if (c.opener_error) {
            ASSERT_FALSE(revealed);
            EXPECT_EQ(revealed.error(), "open folder: " + *c.opener_error);
        } else {
            ASSERT_TRUE(revealed) << revealed.error();
            // On success the answer is the folder's path as a JSON string, not the info object
            // that save and wipe return.
            EXPECT_EQ(*revealed, Json(dir.string()));
        }
        EXPECT_FALSE(fs::exists(home.path() / "pwned"));
    }
}

TEST(WalletReveal, ReportsAFolderItCannotCreate) {
    TempHome home;
    // A file where the NOLT folder belongs makes creating the directory below it fail with
    // ENOTDIR.
    write_file(home.path() / ".local" / "share" / "NOLT", "in the way");
    bool called = false;
    const auto revealed = nolt::light_wallet_reveal([&](const std::string&) {
        called = true;
        return std::expected<void, std::string>{};
    });
    ASSERT_FALSE(revealed);
    EXPECT_EQ(revealed.error(), "create dir: " + std::string(std::strerror(ENOTDIR)));
    // The opener must not be handed a folder that does not exist.
    EXPECT_FALSE(called);
}

TEST(WalletReveal, SystemOpenerReportsAMissingProgram) {
    TempHome home;
    TempDir empty_path;
    // With PATH naming an empty directory, no file manager can be found. The failed start has to
    // come back as ENOENT under the "open folder: " prefix instead of being lost.
    ScopedEnv path("PATH", empty_path.path().string());
    const auto revealed = nolt::light_wallet_reveal(nolt::open_folder_in_file_manager);
    ASSERT_FALSE(revealed);
    EXPECT_EQ(revealed.error(), "open folder: " + std::string(std::strerror(ENOENT)));
}

}  // namespace
