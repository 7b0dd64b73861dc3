#include "files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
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

std::unexpected<ReplaceError> temp_failure(const fs::path& temp, int error) {
    ::unlink(temp.c_str());
    return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(error)});
}

}  // namespace

std::string system_error_text(int error) {
    return std::strerror(error);
}

std::optional<fs::path> home_directory() {
    if (const auto home = env_text("HOME"); home && !home->empty()) return fs::path(*home);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

std::expected<std::string, ReadError> read_whole_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        const ReadFailure kind =
            error == ENOENT || error == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable;
        return std::unexpected(ReadError{kind, system_error_text(error)});
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(ReadError{ReadFailure::Unreadable, system_error_text(errno)});
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

std::expected<void, ReplaceError> replace_file(const fs::path& target, std::string_view content,
                                               mode_t mode, const fs::path& temp) {
    // A leftover from an earlier failed save may carry other permissions;
    // only a file this call creates is known to have `mode`.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(errno)});
    }
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0) {
        return std::unexpected(ReplaceError{ReplaceStep::WriteTemp, system_error_text(errno)});
    }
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
           (target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
            std::to_string(salt));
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

}  // namespace nolt
