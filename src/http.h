#pragma once

// HTTP GET for the registry client. Every transfer of the process runs on one
// network thread that drives them all at once (libsoup, on a main loop of
// that thread's own), so no request ever waits for another, however many are
// in flight. Each transfer still stands alone: a session of its own, so a
// fresh connection closed at its end, names resolved anew and no TLS session
// carried over; its own total time-out; certificates verified against the
// system's trusted roots (glib-networking); redirects not followed; a
// bounded body; and the proxy the environment names (http_proxy,
// https_proxy, all_proxy, no_proxy, as libcurl reads them), if any.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolt {

// Bodies above this size are refused: a peer that streams forever must not
// be able to grow our memory without bound.
inline constexpr std::size_t kMaxResponseBody = 32u * 1024u * 1024u;
inline constexpr std::string_view kBodyTooLargeError = "response body too large (over 32 MiB)";
// The failure of a transfer that was cut off by cancel_all() or close().
inline constexpr std::string_view kCancelledError = "request cancelled";

struct HttpGet {
    std::string url;
    // Total time for connecting, sending, and receiving headers and body;
    // zero for none.
    std::chrono::milliseconds timeout;
    // Complete header lines such as "Accept: application/json".
    std::vector<std::string> headers;
};

struct HttpResponse {
    long status = 0;
    // Only read for 2xx answers; empty for any other status.
    std::string body;
};

// Fails with the HTTP library's own one-line description of a transport
// failure (resolution, connection, TLS, reading), with a line of ours for a
// URL that does not parse, a scheme other than http/https, a malformed
// header line, a body cut short of its announced length or the time-out
// ("Operation timed out after N milliseconds"), with kBodyTooLargeError, or
// with kCancelledError.
using HttpOutcome = std::expected<HttpResponse, std::string>;
// Runs exactly once per request. It must be quick and must not throw: it
// runs on the network thread, which meanwhile moves no other transfer.
using HttpDone = std::function<void(HttpOutcome)>;

// The network thread and the transfers it drives. start() and cancel_all()
// may be called from any thread, an HttpDone included; get() and close()
// wait for the network thread, so they must not be called from it.
class HttpEngine {
public:
    HttpEngine();
    // Cancels whatever is still in flight (their HttpDone runs), then joins.
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Starts the transfer and returns at once. On a closed engine, or when
    // the network thread cannot take it, `done` runs at once on the
    // caller's thread with the failure.
    void start(HttpGet request, HttpDone done);

    // Blocks the calling thread, and only it, until its own transfer ends.
    HttpOutcome get(const HttpGet& request);

    // Ends every transfer in flight with kCancelledError; later ones run.
    void cancel_all();

    // As cancel_all(), and every later request fails at once with
    // kCancelledError: for a process on its way out. Returns once the
    // HttpDone of every transfer that was in flight has run.
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process's engine, started on first use and stopped at exit.
HttpEngine& http_engine();

// http_engine().get(request).
HttpOutcome http_get(const HttpGet& request);

// What comes next once a value is ready, in continuation-passing code.
template <class T>
using Then = std::function<void(T)>;

// How a caller's transfers are made: starts `request` and hands its outcome
// to `next`, exactly once. Where `next` runs is the fetch's choice, but
// never on the network thread (decoding a body there would hold up every
// other transfer): the command handler's fetch posts it to the worker pool,
// so no thread waits for the network at all.
using HttpFetch = std::function<void(HttpGet request, Then<HttpOutcome> next)>;

// A fetch that waits on the calling thread (http_get) and runs `next` there
// before it returns: for callers that may block, such as tests, benchmarks
// and the plain function forms of the registry client.
void blocking_fetch(HttpGet request, Then<HttpOutcome> next);

// The answer of a continuation-form operation, `start(fetch, done)`, run
// with blocking_fetch: every step then runs on this thread, so the answer is
// there when `start` returns.
template <class T, class Start>
T run_blocking(Start start) {
    std::optional<T> answer;
    start(HttpFetch(blocking_fetch), [&answer](T value) { answer = std::move(value); });
    return std::move(*answer);
}

// The standard reason phrase of a status code, if it has one.
std::optional<std::string_view> reason_phrase(long status);

// "404 Not Found", or "599 <unknown status code>" for a code without a phrase.
std::string status_text(long status);

}  // namespace nolt
