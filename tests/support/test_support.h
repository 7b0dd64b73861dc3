#pragma once

// Helpers shared by the test suites: scoped environment changes and a
// throw-away HOME directory.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace nolt::testing {

// Sets (or unsets, with nullopt) an environment variable for the scope's lifetime.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A fresh empty directory under the system temp dir, removed at scope end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A temporary directory installed as HOME (and XDG_DATA_HOME unset) for the scope.
class TempHome {
public:
    TempHome();
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv xdg_;
};

// Caps the size of files this process may write, so a write fails with
// EFBIG even for root, which ignores permission bits.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long saved_current_ = 0;
    void (*previous_handler_)(int) = nullptr;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// Runs `body` in a child process, with its address space capped at 1 GiB,
// and answers the text it returned, or nothing when the child did not
// answer within `deadline` (it is killed then) or died. A call that blocks
// or reads without end thus fails its test instead of hanging the suite or
// the machine. The child must not use the test framework's assertions.
std::optional<std::string> answer_within(std::chrono::milliseconds deadline, const std::function<std::string()>& body);

// A case file of tests/cases/, shared with the interface's tests. Fails the
// test run when it is missing or not JSON.
Json read_case_file(std::string_view name);

}  // namespace nolt::testing
