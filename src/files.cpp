#include "files.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "text.h"

namespace nolt {

namespace {

namespace fs = std::filesystem;

// Closes the descriptor on every path out of a function.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result; close errors can be the first sign
    // of a failed write on network file systems.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

fs::path directory_of(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Makes the rename itself durable. Some file systems refuse fsync on a
// directory; the content is already in place then, so this stays silent.
void sync_directory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool is_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::unexpected<ReplaceError> temp_failure(const fs::path& temp, int error) {
    ::unlink(temp.c_str());
    return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(error)});
}

ReadError open_failure(int error) {
    const ReadFailure kind = error == ENOENT || error == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable;
    return ReadError{kind, system_error_text(error)};
}

ReadError not_regular(mode_t mode) {
    return ReadError{ReadFailure::NotRegular,
                     S_ISDIR(mode) ? system_error_text(EISDIR) : std::string("not a regular file")};
}

ReadError too_large(std::size_t max_bytes) {
    return ReadError{ReadFailure::TooLarge, "larger than " + std::to_string(max_bytes) + " bytes"};
}

}  // namespace

std::string system_error_text(int error) { return std::strerror(error); }

std::optional<fs::path> home_directory() {
    if (const auto home = env_text("HOME"); home && !home->empty()) return fs::path(*home);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

std::expected<std::string, ReadError> read_whole_file(const fs::path& path, std::size_t max_bytes) {
    // The type is checked before the open as well as after it: opening a
    // device can have effects of its own (a terminal, a tape), and only the
    // check on the opened descriptor is free of races.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(open_failure(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular(info.st_mode));
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(open_failure(errno));
    if (::fstat(fd.get(), &info) != 0) {
        return std::unexpected(ReadError{ReadFailure::Unreadable, system_error_text(errno)});
    }
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular(info.st_mode));
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return std::unexpected(too_large(max_bytes));

    std::string content;
    content.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(info.st_size, max_bytes)));
    char buffer[16384];
    for (;;) {
        // One byte past the limit is enough to know a growing file is too large.
        const std::size_t room = max_bytes - content.size();
        const std::size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ReadError{ReadFailure::Unreadable, system_error_text(errno)});
        }
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > max_bytes) return std::unexpected(too_large(max_bytes));
    }
    return content;
}

std::expected<void, ReplaceError> replace_file(const fs::path& target, std::string_view content, mode_t mode,
                                               const fs::path& temp, ModeRule rule) {
    // A leftover from an earlier failed save may carry other permissions;
    // only a file this call creates is known to have `mode`.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(errno)});
    }
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(errno)});
    }
    // Only narrowing happened at creation, so this never opens the file
    // wider than `mode`, even for a moment.
    if (rule == ModeRule::Exact && ::fchmod(fd.get(), mode) != 0) return temp_failure(temp, errno);
    if (!write_all(fd.get(), content)) return temp_failure(temp, errno);
    if (::fsync(fd.get()) != 0) return temp_failure(temp, errno);
    if (fd.close() != 0) return temp_failure(temp, errno);

    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return std::unexpected(ReplaceError{ReplaceStep::Rename, system_error_text(errno)});
    }
    sync_directory(directory_of(target));
    return {};
}

fs::path temp_path_beside(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    const unsigned long salt = (static_cast<unsigned long>(device()) << 8) ^ counter.fetch_add(1);
    return directory_of(target) /
           (target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(salt));
}

ReplaceTarget replacement_target(const fs::path& file) {
    ReplaceTarget target{file, 0666, ModeRule::LimitedByUmask};
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        const fs::path resolved = fs::canonical(file, error);
        if (!error) target.path = resolved;
    }
    struct stat info {};
    if (::stat(target.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        target.mode = info.st_mode & 07777;
        target.rule = ModeRule::Exact;
    }
    return target;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

std::expected<FileLock, std::string> lock_file(const fs::path& lock_path, std::chrono::milliseconds patience) {
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return std::unexpected(system_error_text(errno));
    FileLock lock(fd);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return std::unexpected(system_error_text(errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(lock_path.string() + " is locked by another process");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lock;
}

void remove_stale_temps(const fs::path& target) {
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code error;
    for (fs::directory_iterator it(directory_of(target), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        // "<pid>-<random>": both parts digits only, or the file is not one of ours.
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const auto dash = rest.find('-');
        const std::string_view pid_text = rest.substr(0, dash);
        const std::string_view salt = dash == std::string_view::npos ? "" : rest.substr(dash + 1);
        if (!is_ascii_digits(pid_text) || !is_ascii_digits(salt) || pid_text.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(pid_text)));
        // EPERM means the process runs under another account: still alive.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        if (!it->is_directory(ignored)) ::unlink(it->path().c_str());
    }
}

std::expected<void, std::string> make_directories(const fs::path& dir) {
    // Try the full path first and climb only on ENOENT, so a regular file
    // in the way is reported as "Not a directory" by the call that hit it.
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    const int error = errno;
    if (error == EEXIST) {
        struct stat info {};
        if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
        return std::unexpected(system_error_text(error));
    }
    const fs::path parent = dir.parent_path();
    if (error != ENOENT || parent.empty() || parent == dir) {
        return std::unexpected(system_error_text(error));
    }
    if (auto made = make_directories(parent); !made) return made;
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    const int retry = errno;
    struct stat info {};
    if (retry == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
    return std::unexpected(system_error_text(retry));
}

std::expected<void, std::string> replace_user_file(const std::filesystem::path& file, std::string_view content) {
    const ReplaceTarget target = replacement_target(file);
    remove_stale_temps(target.path);
    const std::filesystem::path temp = temp_path_beside(target.path);
    if (auto replaced = replace_file(target.path, content, target.mode, temp, target.rule); !replaced) {
        if (replaced.error().step == ReplaceStep::Rename) ::unlink(temp.c_str());
        return std::unexpected(std::move(replaced.error().message));
    }
    return {};
}

}  // namespace nolt
