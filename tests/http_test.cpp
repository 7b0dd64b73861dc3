// The network engine on real loopback sockets: transfers that never wait for
// each other, and cancellation that ends every transfer in flight at once.
// The outcomes of single requests (statuses, limits, transport failures)
// are pinned through the registry client in registry_test.
#include "http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_http.h"
#include "test_support.h"

namespace nolt {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;
using testing::ScopedEnv;

// Far beyond how long any case here waits: an answer that arrives at all
// came from the engine, not from a time-out.
constexpr auto kLongTimeout = std::chrono::milliseconds(120s);

// Polls every 5 ms for up to 10 s. The condition is tested before the clock, so it is tried at
// least once and once more after the last sleep. It runs on the calling thread while servers and
// engines work on others, so it must read only what may be read concurrently.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Collects the outcomes of transfers started with HttpEngine::start.
class Outcomes {
public:
    // The callback holds a bare pointer to this object, which must therefore outlive every
    // transfer given a slot. Each call makes an independent callback that adds to the same list.
    HttpDone slot() {
        return [this](HttpOutcome outcome) {
            std::lock_guard lock(mutex_);
            outcomes_.push_back(std::move(outcome));
            // Notifying under the lock keeps a waiter from returning, and letting the condition
            // variable be destroyed, before the notify is done.
            arrived_.notify_all();
        };
    }
    // Waits (bounded) until `count` outcomes are in; returns them.
    std::vector<HttpOutcome> wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        // After 10 s the wait gives up and returns whatever has arrived, so callers must compare
        // the size with what they asked for.
        arrived_.wait_for(lock, 10s, [&] { return outcomes_.size() >= count; });
        return outcomes_;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return outcomes_.size();
    }

private:
    // Guards outcomes_, which callbacks fill while the test thread reads. Results leave the class
    // as copies made under the lock.
    std::mutex mutex_;
    std::condition_variable arrived_;
    // In order of arrival, which need not be the order in which the transfers were started.
    std::vector<HttpOutcome> outcomes_;
};

// "/hold" never answers; anything else gets a small 200.
LoopbackServer::Handler holding_on_hold() {
    return [](const RecordedRequest& request, Connection& c) {
        if (request.target == "/hold") {
            c.hold();
        } else {
            c.respond(200, "fine");
        }
    };
}

HttpGet get(const LoopbackServer& server, const std::string& path) {
    // The path must bring its own leading slash. The long time-out outlasts the 10 s waits, so a
    // held transfer cannot end by itself while a test is watching it.
    return HttpGet{.url = server.base() + path, .timeout = kLongTimeout, .headers = {}};
}

constexpr std::size_t kHanging = 20;

TEST(HttpEngine, HangingTransfersAllRunAndNeverHoldAnother) {
    LoopbackServer server(holding_on_hold());
    HttpEngine engine;
    Outcomes hanging;
    for (std::size_t i = 0; i < kHanging; ++i) engine.start(get(server, "/hold"), hanging.slot());
    // Every one of them reaches the server: none waits for a free slot.
    ASSERT_TRUE(eventually([&] { return server.requests().size() == kHanging; }))
        << server.requests().size() << " of " << kHanging << " requests arrived";

    // This call blocks until it has an answer. Were it queued behind the 20 held transfers, it
    // would sit there until they timed out.
    auto answer = engine.get(get(server, "/ok"));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "fine");
    // Still none of the held transfers has ended, so the answer above did not come from pushing
    // one of them out.
    EXPECT_EQ(hanging.size(), 0u);
    engine.cancel_all();
    // The callbacks point into hanging, which is declared after engine and so destroyed before it.
    // Waiting for all of them makes sure none is left to run later.
    EXPECT_EQ(hanging.wait_for(kHanging).size(), kHanging);
}

struct CancelCase {
    const char* name;
    // Takes the engine as an argument because each test makes its own.
    std::function<void(HttpEngine&)> cancel;
    // What a request made after the cancel gets.
    bool later_request_runs;
};

class HttpCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(HttpCancel, EndsEveryTransferInFlightAtOnce) {
    const CancelCase& c = GetParam();
    LoopbackServer server(holding_on_hold());
    HttpEngine engine;
    Outcomes hanging;
    for (std::size_t i = 0; i < kHanging; ++i) engine.start(get(server, "/hold"), hanging.slot());
    // Cancelling before all requests have arrived would test transfers that were never sent, and
    // would upset the request counts compared below.
    ASSERT_TRUE(eventually([&] { return server.requests().size() == kHanging; }));

    c.cancel(engine);
    const auto outcomes = hanging.wait_for(kHanging);
    ASSERT_EQ(outcomes.size(), kHanging) << "transfers still in flight after the cancel";
    for (const HttpOutcome& outcome : outcomes) {
        ASSERT_FALSE(outcome.has_value());
        // The exact error tells a cancelled transfer from one that failed for some other reason.
        EXPECT_EQ(outcome.error(), kCancelledError);
    }

    const auto later = engine.get(get(server, "/ok"));
    if (c.later_request_runs) {
        ASSERT_TRUE(later.has_value()) << later.error();
        EXPECT_EQ(later->body, "fine");
        // The server has now seen 21 requests, the 20 held ones and this one, so the engine really
        // went back to the network.
        EXPECT_EQ(server.requests().size(), kHanging + 1);
    } else {
        ASSERT_FALSE(later.has_value());
        EXPECT_EQ(later.error(), kCancelledError);
        EXPECT_EQ(server.requests().size(), kHanging) << "a closed engine still sent a request";
    }
}

// cancel_all ends what is running and leaves the engine usable, while close also refuses whatever
// comes after.
INSTANTIATE_TEST_SUITE_P(Cases, HttpCancel,
                         ::testing::Values(CancelCase{"cancel_all", [](HttpEngine& e) { e.cancel_all(); }, true},
                                           CancelCase{"close", [](HttpEngine& e) { e.close(); }, false}),
                         [](const auto& info) { return info.param.name; });

TEST(HttpEngine, DestroyedWithTransfersInFlightAnswersEachOfThem) {
    LoopbackServer server(holding_on_hold());
    // Outside the inner block, so that it outlives the engine whose destructor still calls into
    // it.
    Outcomes hanging;
    {
        HttpEngine engine;
        for (std::size_t i = 0; i < kHanging; ++i) engine.start(get(server, "/hold"), hanging.slot());
        ASSERT_TRUE(eventually([&] { return server.requests().size() == kHanging; }));
    }
    // Read at once, without wait_for: the destructor must have delivered every outcome before it
    // returns.
    EXPECT_EQ(hanging.size(), kHanging);
}

TEST(HttpEngine, TransfersEndingTogetherEachGetTheirOwnBody) {
    // Bodies large enough to arrive in many pieces, interleaved on the one thread.
    LoopbackServer server([](const RecordedRequest& request, Connection& c) {
        // The body repeats the last character of the target, so "/c" is answered with 262144 times
        // "c" and every body shows which request it belongs to.
        c.respond(200, std::string(256 * 1024, request.target.back()));
    });
    HttpEngine engine;
    const std::string letters = "abcdefghijklmnopqrst";
    std::vector<std::string> seen;
    std::mutex mutex;
    std::condition_variable done;
    for (const char letter : letters) {
        engine.start(get(server, std::string("/") + letter), [&](HttpOutcome outcome) {
            std::lock_guard lock(mutex);
            // A failure is stored as its error text, so it still counts towards the total and
            // shows up at the size check below instead of as a 10 s wait.
            seen.push_back(outcome ? outcome->body : outcome.error());
            done.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return seen.size() == letters.size(); }));
    std::string firsts;
    for (const std::string& body : seen) {
        ASSERT_EQ(body.size(), 256u * 1024u);
        // Every byte must equal the first one. A single piece from another transfer would bring in
        // a different letter.
        EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos) << "bodies of two transfers mixed";
        firsts += body[0];
    }
    // Transfers may finish in any order. Once sorted, the first letters match only if each body
    // came exactly once, with none lost or doubled.
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, letters);
}

// A port on loopback that was free a moment ago.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port stays 0 and bind lets the system pick a port, which getsockname then
    // reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port comes back in network byte order. Unconverted, 8080 (0x1F90) would read as 36895
    // (0x901F) on a little-endian machine.
    return ntohs(address.sin_port);
}

// Tells whether something listens on the port by opening a connection and closing it again without
// sending anything, so the server under test sees these probes too.
bool accepts_connections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// An HTTPS server on loopback whose certificate, made for 127.0.0.1, no
// trusted root signed: openssl's own test server, answering every GET.
TEST(HttpEngine, ACertificateNoTrustedRootSignedIsRefused) {
    // Declared first and so destroyed last, after the server that was given files in it has been
    // stopped.
    testing::TempDir dir;
    const std::string key = (dir.path() / "key.pem").string();
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout " +
        key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
    const std::string port = std::to_string(free_port());
    std::vector<std::string> args = {"openssl",           "s_server", "-quiet", "-www", "-accept",
                                     "127.0.0.1:" + port, "-cert",    cert,     "-key", key};
    // Points into the strings of args, which must stay unchanged until the spawn. The list has to
    // end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t server = -1;
    // Returns an error number instead of setting errno, so 0 is success.
    ASSERT_EQ(posix_spawnp(&server, "openssl", nullptr, nullptr, argv.data(), environ), 0);
    // Ends the server on every way out, including the early return of a failed ASSERT, and waitpid
    // reaps it so no zombie stays behind. It may be made only after the spawn has succeeded: kill
    // with the initial pid of -1 would signal every process this one is allowed to signal.
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{server};
    // The spawn returns before the server listens. Without this wait the request could fail with a
    // refused connection and say nothing about certificates.
    ASSERT_TRUE(eventually([&] { return accepts_connections(std::stoi(port)); })) << "the TLS server did not start";

    HttpEngine engine;
    const auto answer =
        engine.get(HttpGet{.url = "https://127.0.0.1:" + port + "/", .timeout = kLongTimeout, .headers = {}});
    ASSERT_FALSE(answer.has_value()) << "answered " << answer->status << " over an untrusted certificate";
    EXPECT_NE(answer.error(), kCancelledError);
    // A failure alone proves little, since a broken connection fails too. The text has to name the
    // certificate as the cause.
    EXPECT_NE(answer.error().find("certificate"), std::string::npos) << answer.error();
}

// The proxies the environment names. "proxy" stands for the proxy under
// test and "dead" for a port where nothing listens: a request that goes
// there fails, so a success says which way it went.
struct ProxyCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    bool through_proxy;
};

class HttpProxy : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(HttpProxy, TheEnvironmentPicksTheWay) {
    const ProxyCase& c = GetParam();
    // The two servers differ only in their body, which is how the test learns the way a request
    // took.
    LoopbackServer proxy([](const RecordedRequest&, Connection& c) { c.respond(200, "by proxy"); });
    LoopbackServer origin([](const RecordedRequest&, Connection& c) { c.respond(200, "direct"); });
    const std::string dead = "http://127.0.0.1:" + std::to_string(free_port());
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        // Clears all eight variables first, so that proxy settings of the machine running the test
        // cannot decide a case.
        env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    for (const auto& [name, value] : c.env) {
        const std::string v = value == std::string("proxy")  ? proxy.base()
                              : value == std::string("dead") ? dead
                                                             : value;
        env.push_back(std::make_unique<ScopedEnv>(name, v));
    }
    // Made only once the environment is in place, so it does not matter whether the engine reads
    // it when created or for each request.
    HttpEngine engine;
    const std::string url = origin.base() + "/doc";
    const auto answer = engine.get(HttpGet{.url = url, .timeout = kLongTimeout, .headers = {}});
    ASSERT_TRUE(answer.has_value()) << answer.error();
    if (c.through_proxy) {
        EXPECT_EQ(answer->body, "by proxy");
        ASSERT_EQ(proxy.requests().size(), 1u);
        // A direct request would carry just "/doc" as its target.
        EXPECT_EQ(proxy.requests()[0].target, url) << "a proxy is asked for the whole URL";
    } else {
        EXPECT_EQ(answer->body, "direct");
        EXPECT_TRUE(proxy.requests().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpProxy,
    ::testing::Values(
        ProxyCase{"none_named", {}, false}, ProxyCase{"http_proxy", {{"http_proxy", "proxy"}}, true},
        ProxyCase{"all_proxy", {{"ALL_PROXY", "proxy"}}, true},
        ProxyCase{"http_proxy_before_all_proxy", {{"http_proxy", "proxy"}, {"all_proxy", "dead"}}, true},
        // Upper case is what a CGI environment sets from a request's Proxy header.
        ProxyCase{"upper_case_HTTP_PROXY_ignored", {{"HTTP_PROXY", "dead"}}, false},
        ProxyCase{"https_proxy_not_for_http", {{"https_proxy", "dead"}}, false},
        ProxyCase{"no_proxy_names_the_host", {{"http_proxy", "dead"}, {"no_proxy", "example.org, 127.0.0.1"}}, false},
        ProxyCase{"no_proxy_star", {{"all_proxy", "dead"}, {"NO_PROXY", "*"}}, false},
        ProxyCase{"no_proxy_other_host", {{"http_proxy", "proxy"}, {"no_proxy", "127.0.0.2,.example.org"}}, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nolt
