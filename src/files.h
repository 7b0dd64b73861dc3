#pragma once

// Whole-file reads and crash-safe whole-file replacement for the browser's
// small local files. Error texts are the system's own description of the
// failed call (strerror); callers add whatever prefix their users need.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nolt {

enum class ReadFailure {
    Missing,     // nothing at the path (or a parent is not a directory)
    Unreadable,  // something is there but its bytes could not be read
};

struct ReadError {
    ReadFailure kind;
    std::string message;
};

// The file's whole content, byte for byte.
std::expected<std::string, ReadError> read_whole_file(const std::filesystem::path& path);

// Which step of a replacement failed. Nothing before Rename touches the
// target, so after a WriteTemp failure the old content is untouched.
enum class ReplaceStep { WriteTemp, Rename };

struct ReplaceError {
    ReplaceStep step;
    std::string message;
};

// Replaces `target` in one step: `content` goes into `temp` (in the same
// directory as the target, so the rename stays on one file system), which
// is created fresh with `mode` (as limited by the umask) so it is never more
// open than that, even briefly. The data is flushed to disk before the
// rename and the directory afterwards, so a crash leaves either the old or
// the new content. After a WriteTemp failure the temporary file is removed;
// after a Rename failure it is left in place for the caller to decide.
std::expected<void, ReplaceError> replace_file(const std::filesystem::path& target,
                                               std::string_view content, mode_t mode,
                                               const std::filesystem::path& temp);

// A temporary path beside `target` that nothing else uses right now:
// "<name>.tmp-<pid>-<random>".
std::filesystem::path temp_path_beside(const std::filesystem::path& target);

// Creates `dir` and its missing parents with mode 0777 (less the umask).
std::expected<void, std::string> make_directories(const std::filesystem::path& dir);

// The user's home directory: $HOME when set and not empty, else the
// account's entry in the user database, else nothing.
std::optional<std::filesystem::path> home_directory();

// The description the system gives for `error` (an errno value).
std::string system_error_text(int error);

}  // namespace nolt
