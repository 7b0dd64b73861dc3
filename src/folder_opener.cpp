#include "folder_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "environment.h"
#include "files.h"

extern char** environ;

namespace nolt {

namespace {

#if defined(__APPLE__)
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

// Collects the opener's exit status so it does not linger as a zombie;
// nobody waits for the answer.
void reap_in_background(pid_t child) {
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

std::expected<void, std::string> open_folder_in_file_manager(const std::string& dir) {
    // A relative path starting with '-' would read as an option.
    const std::string target = !dir.empty() && dir.front() == '-' ? "./" + dir : dir;
    std::vector<char*> argv = {const_cast<char*>(kOpener), const_cast<char*>(target.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    std::vector<char*> env = environment_for_opened_programs(environ);
    const int error = ::posix_spawnp(&child, kOpener, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::unexpected(system_error_text(error));
    reap_in_background(child);
    return {};
}

}  // namespace nolt
