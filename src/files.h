#pragma once

// Whole-file reads and crash-safe whole-file replacement for the browser's
// small local files. Error texts are the system's own description of the
// failed call (strerror); callers add whatever prefix their users need.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nolt {

enum class ReadFailure {
    Missing,     // nothing at the path (or a parent is not a directory)
    NotRegular,  // a directory, FIFO, device or socket: never read
    TooLarge,    // a regular file longer than the caller's limit
    Unreadable,  // a regular file whose bytes could not be read
};

struct ReadError {
    ReadFailure kind;
    std::string message;
};

// No limit on the size of a file read whole.
inline constexpr std::size_t kAnySize = static_cast<std::size_t>(-1);

// The whole content of the regular file at `path` (symbolic links followed),
// byte for byte. Anything else fails with NotRegular without a byte read:
// a FIFO would block until a writer came, a device like /dev/zero would
// never end. The open itself never blocks either, even on a FIFO swapped in
// between the check and the open. A file longer than `max_bytes` fails with
// TooLarge ("larger than <max_bytes> bytes"), having read at most one byte
// past the limit, so a file that grows while it is read cannot exhaust
// memory. A directory's message is the system's "Is a directory"; the
// others' are the system's description of the failed call.
std::expected<std::string, ReadError> read_whole_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes = kAnySize);

// Which step of a replacement failed. Nothing before Rename touches the
// target, so after a WriteTemp failure the old content is untouched.
enum class ReplaceStep { WriteTemp, Rename };

struct ReplaceError {
    ReplaceStep step;
    std::string message;
};

// How the replaced file's permission bits come about.
enum class ModeRule {
    LimitedByUmask,  // `mode` less the umask, as for any new file
    Exact,           // exactly `mode`, whatever the umask
};

// Replaces `target` in one step: `content` goes into `temp` (in the same
// directory as the target, so the rename stays on one file system), which
// is created fresh with `mode` (as limited by the umask) so it is never more
// open than that, even briefly; with ModeRule::Exact its bits are then set
// to exactly `mode` before any content goes in. The data is flushed to disk
// before the rename and the directory afterwards, so a crash leaves either
// the old or the new content. After a WriteTemp failure the temporary file
// is removed; after a Rename failure it is left in place for the caller to
// decide.
std::expected<void, ReplaceError> replace_file(const std::filesystem::path& target, std::string_view content,
                                               mode_t mode, const std::filesystem::path& temp,
                                               ModeRule rule = ModeRule::LimitedByUmask);

// Where and how a user's file is replaced so that what the user set up
// survives: a rename would swap a symbolic link (a file kept with the
// user's dotfiles, say) for a plain file and reset permissions the user
// chose, so the new content goes where the link points, with the old
// file's mode exactly; a file that does not exist yet gets 0666 less the
// umask.
struct ReplaceTarget {
    std::filesystem::path path;
    mode_t mode;
    ModeRule rule;
};
ReplaceTarget replacement_target(const std::filesystem::path& file);

// A temporary path beside `target` that nothing else uses right now:
// "<name>.tmp-<pid>-<random>", so two processes (or threads) replacing the
// same file never write into each other's temporary file.
std::filesystem::path temp_path_beside(const std::filesystem::path& target);

// Removes the temporary files that temp_path_beside(target) named for
// processes that no longer run (killed in the middle of a replacement).
// Those of running processes, this one included, are left alone, as is
// everything else in the directory. Failures are ignored: this only tidies.
void remove_stale_temps(const std::filesystem::path& target);

// Replaces a user's file with `content` as the rules above say: where its
// link points, keeping its mode, through a fresh temporary file beside it,
// after tidying the temporary files of writers that crashed. Call it under
// the file's lock (so a temporary file of a process that is gone was left
// by a crash). Fails with a message; the old content then stays.
std::expected<void, std::string> replace_user_file(const std::filesystem::path& file, std::string_view content);

// An advisory lock (flock) held on a lock file until this object goes.
// Cooperating processes that take the same lock take turns; nothing stops a
// process that does not ask for it.
class FileLock {
public:
    explicit FileLock(int fd) : fd_(fd) {}
    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

private:
    int fd_;
};

// Takes the exclusive lock on `lock_path`, creating the file (mode 0666 less
// the umask) when it is missing; its directory must exist. A holder that
// keeps it longer than `patience` (a process stopped mid-write, say) makes
// this fail with "<path> is locked by another process" instead of waiting
// for ever; other failures are the system's description of the error.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& lock_path,
                                               std::chrono::milliseconds patience);

// Creates `dir` and its missing parents with mode 0777 (less the umask).
std::expected<void, std::string> make_directories(const std::filesystem::path& dir);

// The user's home directory: $HOME when set and not empty, else the
// account's entry in the user database, else nothing.
std::optional<std::filesystem::path> home_directory();

// The description the system gives for `error` (an errno value).
std::string system_error_text(int error);

}  // namespace nolt
