// Where a saved download goes: the XDG download folder when the user has
// one, else ~/Downloads, made when missing. HOME and XDG_CONFIG_HOME point
// at a temporary folder, so no real folder of the user's is read or made;
// GLib reads both once per process, so each case runs in a child of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "content_downloads.h"

namespace nolt::shell {
namespace {

namespace fs = std::filesystem;

// download_folder() in a child process with HOME at `home`: its answer,
// "!" and the error text on failure.
std::string folder_in_child(const fs::path& home) {
    int out[2];
    if (::pipe(out) != 0) return "!pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        const auto folder = download_folder();
        const std::string text = folder ? folder->string() : "!" + folder.error();
        const bool written = ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

struct FolderCase {
    const char* name;
    std::string user_dirs;  // the user-dirs.dirs written, "" for none
    std::string expected;   // under HOME
};

class DownloadFolder : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nolt-download-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(home_, error);
    }
    fs::path home_;
};

TEST_P(DownloadFolder, IsTheUsersAndIsMadeWhenMissing) {
    const auto& c = GetParam();
    if (!c.user_dirs.empty()) {
        fs::create_directories(home_ / "config");
        std::ofstream(home_ / "config" / "user-dirs.dirs") << c.user_dirs;
    }
    const std::string folder = folder_in_child(home_);
    EXPECT_EQ(folder, (home_ / c.expected).string());
    EXPECT_TRUE(fs::is_directory(home_ / c.expected));
}

INSTANTIATE_TEST_SUITE_P(Folders, DownloadFolder,
                         ::testing::Values(FolderCase{"xdg_folder", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", "Fetched"},
                                           FolderCase{"no_user_folders", "", "Downloads"},
                                           FolderCase{"other_folders_only", "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                                                      "Downloads"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DownloadFolderFailure, SaysWhyWhenItCannotBeMade) {
    char pattern[] = "/tmp/nolt-download-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path home = pattern;
    // A file where the folder would go.
    std::ofstream(home / "Downloads") << "not a folder";
    const std::string answer = folder_in_child(home);
    ASSERT_TRUE(answer.starts_with("!")) << answer;
    EXPECT_NE(answer.find("cannot make the download folder " + (home / "Downloads").string()), std::string::npos)
        << answer;
    std::error_code error;
    fs::remove_all(home, error);
}

}  // namespace
}  // namespace nolt::shell
