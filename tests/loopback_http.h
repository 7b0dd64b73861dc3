/*
 * Servers for client tests, each reached through the address that base() returns once its
 * constructor has finished. LoopbackServer works with threads inside the test process: an acceptor
 * starts one worker per connection, and the worker reads a request head, records it and runs the
 * test's handler. HoldingServer forks a child and talks to it over three pipes, which carry the
 * port back, release orders in and one byte for each held request out. RegistryProcess spawns the
 * tool and takes its address from the first line it prints. Destructors stop the server and wait
 * for its threads or process.
 */
#pragma once

// Test doubles on real loopback sockets for the registry client suites:
//  - LoopbackServer: a tiny HTTP/1.1 server whose answers are raw bytes
//    written by the test, recording every request it receives;
//  - HoldingServer: a registry in a child process that holds thousands of
//    requests unanswered and answers the rest;
//  - RegistryProcess: the built nolt-registry tool, started on a free port.
#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn below needs it to pass the test's
// environment on.
extern char** environ;

namespace nolt::testing {

struct RecordedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
};

class LoopbackServer;

// One accepted connection, handed to the test's handler.
class Connection {
public:
    // The descriptor is borrowed: LoopbackServer::serve() closes it when the handler returns, so a
    // Connection must not be kept beyond that call.
    Connection(int fd, LoopbackServer& server) : fd_(fd), server_(server) {}
    // False once the peer has gone away.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            // The kernel may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL,
            // writing to a peer that has closed would raise SIGPIPE and end the whole test
            // process.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Sends a complete answer with a Content-Length.
    bool respond(int status, std::string_view body, std::string_view extra_headers = "") {
        // Each extra header must bring its own line ending, such as "ETag: 1\r\n", because the
        // blank line that closes the head follows it directly. The body is skipped when the head
        // could not be sent.
        return send("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n" + std::string(extra_headers) + "\r\n") &&
               send(body);
    }
    // Keeps the connection open without a word until the server shuts down.
    void hold();

private:
    int fd_;
    LoopbackServer& server_;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const RecordedRequest&, Connection&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, which getsockname() reads back below.
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, SOMAXCONN) != 0) {
            throw std::runtime_error("loopback server cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the socket is listening and the members the thread uses are all
        // constructed.
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~LoopbackServer() {
        {
            // Set under the mutex so that a handler about to sleep in wait_for_stop() cannot miss
            // the change.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // The acceptor must be finished before the workers are collected, or it could add one that
        // nobody joins.
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            // shutdown() wakes a worker blocked in recv() or send() but leaves the descriptor
            // open, since the worker still closes it itself.
            for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
            workers.swap(workers_);
        }
        // Joined without the mutex, which each worker takes once more on its way out.
        for (auto& t : workers) t.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    std::vector<RecordedRequest> requests() const {
        // Returns a copy, because workers may append while the test looks at the result.
        std::lock_guard lock(mutex_);
        return requests_;
    }

    void wait_for_stop() {
        std::unique_lock lock(mutex_);
        // The predicate covers a stop that came before the wait as well as spurious wake-ups.
        cv_.wait(lock, [this] { return stopping_; });
    }

private:
    void accept_loop() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            // An accept error ends the loop; this is how the destructor's shutdown() of the
            // listener stops the thread.
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            // The descriptor and its worker are added under one lock, so the destructor finds both
            // or neither.
            open_fds_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string head;
        char buf[4096];
        // A head may arrive in several pieces. If the peer leaves before the blank line, the loop
        // ends and the request is neither recorded nor handled.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            RecordedRequest request = parse(head);
            {
                std::lock_guard lock(mutex_);
                // Recorded before the handler runs, so a test that has received an answer will
                // find its request in requests().
                requests_.push_back(request);
            }
            Connection connection(fd, *this);
            handler_(request, connection);
        }
        {
            std::lock_guard lock(mutex_);
            // Forgotten before it is closed: after close() the kernel may give the same number to
            // a new connection, and this erase would then drop the wrong entry.
            open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
        }
        ::close(fd);
    }

    // Expects a head that contains the blank line, as serve() has checked. For "GET /a HTTP/1.1"
    // the spaces are at 3 and 6, so the method is the first 3 characters and the target is the 2
    // from position 4.
    static RecordedRequest parse(const std::string& head) {
        RecordedRequest r;
        std::size_t line_end = head.find("\r\n");
        const std::string first = head.substr(0, line_end);
        const auto sp1 = first.find(' ');
        const auto sp2 = first.find(' ', sp1 + 1);
        r.method = first.substr(0, sp1);
        r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        for (std::size_t pos = line_end + 2; pos < head.size();) {
            const std::size_t end = head.find("\r\n", pos);
            const std::string line = head.substr(pos, end - pos);
            pos = end + 2;
            // The blank line ends the headers; body bytes that came in the same read are ignored.
            if (line.empty()) break;
            const auto colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            // A value of nothing but spaces becomes empty, since erasing up to npos removes it
            // all.
            value.erase(0, value.find_first_not_of(' '));
            // A repeated header keeps its last value.
            r.headers[name] = value;
        }
        return r;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    // Guards stopping_, open_fds_, workers_ and requests_.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::vector<int> open_fds_;
    // Finished workers stay here until the destructor joins them.
    std::vector<std::thread> workers_;
    std::vector<RecordedRequest> requests_;
};

// Defined down here because it needs the complete LoopbackServer. It returns once the destructor
// sets stopping_, which lets that destructor join the worker.
inline void Connection::hold() { server_.wait_for_stop(); }

// A registry that holds the first `hold` requests without a word and
// answers every later one at once with `body`, run in a child process of its
// own: a single poll loop there keeps thousands of connections open while
// adding no thread, and no socket beyond the client's, to the test process.
class HoldingServer {
public:
    HoldingServer(std::size_t hold, std::string body) {
        int port_pipe[2];
        int control[2];
        int held[2];
        if (::pipe(port_pipe) != 0 || ::pipe(control) != 0 || ::pipe(held) != 0) {
            throw std::runtime_error("pipe");
        }
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        // The child drops the parent's ends. Keeping control[1] would hide the death of the test,
        // because its read of the control pipe would never report end of file.
        if (pid_ == 0) {
            ::close(port_pipe[0]);
            ::close(control[1]);
            ::close(held[0]);
            serve(hold, body, port_pipe[1], control[0], held[1]);
            ::_exit(0);
        }
        ::close(port_pipe[1]);
        ::close(control[0]);
        ::close(held[1]);
        control_ = control[1];
        held_ = held[0];
        int port = 0;
        // Blocks until the child has bound its port. The parent has closed its own write end, so a
        // child that fails to bind makes this read return 0 instead of hanging.
        const bool got = ::read(port_pipe[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
        ::close(port_pipe[0]);
        if (!got || port <= 0) {
            // A throwing constructor does not run the destructor, so the child is reaped here.
            stop();
            throw std::runtime_error("holding server did not start");
        }
        port_ = port;
    }

    ~HoldingServer() { stop(); }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Requests held so far; waits up to `limit` for `count` of them.
    std::size_t wait_for_held(std::size_t count, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (held_count_ < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{held_, POLLIN, 0};
            // Waits in slices of 50 ms so that the deadline is checked again even when nothing
            // arrives.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(held_, buffer, sizeof buffer);
            if (n <= 0) break;
            // One byte stands for one held request, so a read of 300 bytes adds 300. The total may
            // pass `count`, and release() does not lower it.
            held_count_ += static_cast<std::size_t>(n);
        }
        return held_count_;
    }

    // Closes every held connection without an answer.
    void release() {
        if (control_ < 0) return;
        // One byte wakes the child's poll loop. The call returns without waiting for the
        // connections to be closed.
        const char go = 'r';
        (void)!::write(control_, &go, 1);
    }

    void stop() {
        // Safe to repeat: the first call sets pid_ to -1, so the destructor does nothing after an
        // explicit stop.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (control_ >= 0) ::close(control_);
        if (held_ >= 0) ::close(held_);
        control_ = held_ = -1;
    }

private:
    // The child: accepts, reads each request head, holds or answers it.
    [[noreturn]] static void serve(std::size_t hold, const std::string& body, int port_out, int control, int held_out) {
        // Non-blocking, so the accept loop below can drain the queue and end when it is empty.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 65535) != 0) {
            ::_exit(1);
        }
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
        const int port = ntohs(addr.sin_port);
        (void)!::write(port_out, &port, sizeof port);
        ::close(port_out);

        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body;
        std::map<int, std::string> reading;  // connections whose request head is not complete
        std::vector<int> held;
        // Counts complete request heads, not connections.
        std::size_t requests = 0;
        for (;;) {
            // Rebuilt each round with the control pipe and the listener in slots 0 and 1. Held
            // connections are left out, so a client that hangs up on one goes unnoticed until
            // release.
            std::vector<pollfd> fds{{control, POLLIN, 0}, {listener, POLLIN, 0}};
            for (const auto& [fd, head] : reading) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            // Tests for any event, because a closed pipe may report POLLHUP without POLLIN.
            if (fds[0].revents != 0) {
                char c = 0;
                if (::read(control, &c, 1) <= 0) ::_exit(0);  // the test is gone
                for (const int fd : held) ::close(fd);
                // `requests` keeps its value, so requests after a release are answered rather than
                // held.
                held.clear();
            }
            if (fds[1].revents & POLLIN) {
                for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) reading.emplace(fd, "");
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                const int fd = fds[i].fd;
                char buffer[4096];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    reading.erase(fd);
                    ::close(fd);
                    continue;
                }
                // Refers into the map, so it must not be used after the erase below.
                std::string& head = reading[fd];
                head.append(buffer, static_cast<std::size_t>(n));
                if (head.find("\r\n\r\n") == std::string::npos) continue;
                reading.erase(fd);
                // The old value is compared: with hold = 2, requests 0 and 1 are held and the
                // third is answered.
                if (requests++ < hold) {
                    held.push_back(fd);
                    const char one = 1;
                    (void)!::write(held_out, &one, 1);
                } else {
                    std::string_view rest = answer;
                    while (!rest.empty()) {
                        const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
                        if (sent > 0) {
                            rest.remove_prefix(static_cast<std::size_t>(sent));
                        } else if (sent < 0 && errno == EAGAIN) {
                            // The socket's buffer is full; wait up to a second for room, then try
                            // again. The other connections wait meanwhile.
                            pollfd out{fd, POLLOUT, 0};
                            ::poll(&out, 1, 1000);
                        } else {
                            break;
                        }
                    }
                    ::close(fd);
                }
            }
        }
    }

    pid_t pid_ = -1;
    int port_ = 0;
    int control_ = -1;
    int held_ = -1;
    std::size_t held_count_ = 0;
};

// The nolt-registry tool running on a free loopback port for the scope.
class RegistryProcess {
public:
    explicit RegistryProcess(std::vector<std::string> args) {
        args.insert(args.begin(), {NOLT_REGISTRY_SERVER_PATH, "--port", "0"});
        std::vector<char*> argv;
        // The pointers lead into the strings of `args`, which must not change until the spawn is
        // done.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start nolt-registry");
        }
        // The write end was closed above, so a tool that exits without printing gives end of file
        // here instead of a hang.
        FILE* stream = ::fdopen(out[0], "r");
        char line[256] = {};
        const bool got = std::fgets(line, sizeof line, stream) != nullptr;
        std::fclose(stream);
        first_line_ = got ? line : "";
        const std::string prefix = "listening on ";
        // The newline proves the line is whole: fgets() stops after 255 characters, and a tool
        // that dies halfway leaves none.
        if (!first_line_.starts_with(prefix) || !first_line_.ends_with("\n")) {
            stop();
            throw std::runtime_error("nolt-registry did not start: '" + first_line_ + "'");
        }
        // Drops the 13 characters of the prefix and the newline: "listening on ABC\n" has 17
        // characters, and 17 - 13 - 1 leaves the 3 of "ABC".
        base_ = first_line_.substr(prefix.size(), first_line_.size() - prefix.size() - 1);
    }

    ~RegistryProcess() { stop(); }

    const std::string& base() const { return base_; }
    const std::string& first_line() const { return first_line_; }

    // Sends SIGTERM and returns the wait status (once).
    int stop() {
        // Later calls return the saved status. It is the raw value from waitpid(), to be read with
        // WIFEXITED and its relatives.
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string first_line_;
    std::string base_;
};

}  // namespace nolt::testing
