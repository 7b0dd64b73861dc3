/*
 * Changes process-wide state for the length of a scope and puts it back, reads and writes test
 * files, and runs a function in a forked child under a deadline. The scoped types record the old
 * state in the constructor and restore it in the destructor, so nested ones have to end in reverse
 * order. In answer_within the result travels as bytes through a pipe, and end of file marks a
 * complete answer.
 */
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace nolt::testing {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is copied before the variable changes, since setenv may invalidate the pointer
    // getenv gave. No copy means the variable was unset, and the destructor then unsets it again.
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolt-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable before removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(path_, ec);
}

// Members are built in declaration order, so the directory exists before HOME names it; at the end
// both variables are restored before the directory is removed.
TempHome::TempHome() : home_("HOME", dir_.path().string()), xdg_("XDG_DATA_HOME", std::nullopt) {}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    saved_current_ = limit.rlim_cur;
    // Unless SIGXFSZ is ignored, a write past the limit kills the process instead of failing with
    // EFBIG.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves, so the destructor can raise it again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_current_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

Json read_case_file(std::string_view name) {
    const std::filesystem::path path = std::filesystem::path(NOLT_SOURCE_DIR) / "tests" / "cases" / name;
    // A missing file reads as empty text, which is not JSON, so it ends in the same exception as
    // malformed content.
    Json cases = Json::parse(read_file(path), nullptr, false);
    if (cases.is_discarded()) throw std::runtime_error("case file is not JSON: " + path.string());
    return cases;
}

namespace {

void write_everything(int fd, const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<std::string> answer_within(std::chrono::milliseconds deadline, const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipe_fds[0]);
        const rlimit memory{1UL << 30, 1UL << 30};
        ::setrlimit(RLIMIT_AS, &memory);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& error) {
            // An exception becomes ordinary answer text, so the caller gets "threw: ..." rather
            // than nothing.
            answer = std::string("threw: ") + error.what();
        } catch (...) {
            answer = "threw";
        }
        // The _exit that follows skips exit handlers and leaves stdio buffers copied by fork
        // unflushed, so their content is not printed twice.
        write_everything(pipe_fds[1], answer);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    // The parent's write end had to be closed first, or read would not report end of file once the
    // child exits. Reading while the child still writes lets an answer exceed the pipe's capacity.
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string answer;
    bool finished = false;
    for (;;) {
        // Recomputed on each pass, so interruptions and partial answers do not extend the
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{pipe_fds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

}  // namespace nolt::testing
