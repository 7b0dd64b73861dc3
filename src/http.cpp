#include "http.h"

#include "text.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

namespace nolt {
namespace {

// Read in pieces of this size; a body announced in advance is reserved whole.
constexpr gsize kReadChunk = 64 * 1024;

bool is_success(long status) { return status >= 200 && status <= 299; }

// Owns one GObject reference.
template <class T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* adopted) : p(adopted) {}
    GRef(GRef&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    GRef& operator=(GRef&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p, nullptr));
        return *this;
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    ~GRef() { reset(); }
    void reset(T* adopted = nullptr) {
        if (p != nullptr) g_object_unref(p);
        p = adopted;
    }
    T* get() const { return p; }
};

struct Engine;

// One request from its start to its HttpDone, on the network thread. Its
// own session makes it a client of its own: a fresh connection, resolved
// anew, with no TLS session carried over, closed when the transfer ends.
struct Transfer {
    Engine* engine = nullptr;
    HttpGet request;
    HttpDone done;
    GRef<SoupSession> session;
    GRef<SoupMessage> message;
    GRef<GInputStream> stream;
    GRef<GCancellable> cancellable{g_cancellable_new()};
    GSource* timer = nullptr;
    std::string body;
    goffset announced = -1;  // the body's announced length, if it has one
    std::unique_ptr<char[]> chunk;
    // Whether libsoup holds a callback of ours that has yet to run: the
    // transfer lives at least until then.
    bool awaiting = false;
    bool answered = false;
    bool answering = false;  // answer() is running
};

struct Engine {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;

    std::mutex mutex;
    bool closed = false;    // guarded by mutex
    bool stopping = false;  // network thread only, once the destructor asks
    std::condition_variable cancelled;
    std::uint64_t cancels_requested = 0;  // guarded by mutex
    std::uint64_t cancels_done = 0;       // guarded by mutex

    // Network thread only.
    std::unordered_set<Transfer*> live;

    ~Engine() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // Runs `run` on the network thread, after every job posted before it;
    // never on the calling thread, even before the loop runs.
    void post(std::move_only_function<void(Engine&)> run);

    void begin(std::unique_ptr<Transfer> transfer);
    void cancel_live();
    void settle(Transfer* transfer);
    void quit_when_idle() {
        if (stopping && live.empty()) g_main_loop_quit(loop);
    }
};

// What callers hand to the network thread: a start or a cancel.
struct Job {
    Engine* engine;
    std::move_only_function<void(Engine&)> run;
};

void Engine::post(std::move_only_function<void(Engine&)> run) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        +[](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            job->run(*job->engine);
            return G_SOURCE_REMOVE;
        },
        new Job{this, std::move(run)}, +[](gpointer data) { delete static_cast<Job*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}

// Hands the outcome over, once, and cuts off whatever the transfer still
// waits for. Cancelling can run the callback libsoup holds right here, so
// the transfer is marked answered first and lives on to the end of this
// function; it goes once libsoup holds no callback of ours.
void answer(Transfer* t, HttpOutcome outcome) {
    if (t->answered) return;
    t->answered = true;
    t->answering = true;
    HttpDone done = std::move(t->done);
    if (t->timer != nullptr) {
        g_source_destroy(t->timer);
        g_source_unref(t->timer);
        t->timer = nullptr;
    }
    g_cancellable_cancel(t->cancellable.get());
    // The connection goes now, whatever is left of the body unread: a
    // stalling body must not hold the close.
    if (t->session.get() != nullptr) soup_session_abort(t->session.get());
    try {
        done(std::move(outcome));
    } catch (...) {
        // A caller's callback must not take the network thread down with it.
    }
    t->answering = false;
    t->engine->settle(t);
}

std::string error_text(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "transfer failed";
    g_clear_error(&error);
    return text;
}

void read_more(Transfer* t);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    t->awaiting = false;
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (t->answered) {
        g_clear_error(&error);
        return t->engine->settle(t);
    }
    if (n < 0) return answer(t, std::unexpected(error_text(error)));
    if (n == 0) {
        // The stream ends where the connection does, announced length or not.
        if (t->announced >= 0 && static_cast<goffset>(t->body.size()) < t->announced) {
            return answer(t, std::unexpected("connection closed with " +
                                             std::to_string(t->announced - static_cast<goffset>(t->body.size())) +
                                             " bytes of the body still to come"));
        }
        const long status = static_cast<long>(soup_message_get_status(t->message.get()));
        return answer(t, HttpResponse{status, std::move(t->body)});
    }
    if (static_cast<std::size_t>(n) > kMaxResponseBody - t->body.size()) {
        return answer(t, std::unexpected(std::string(kBodyTooLargeError)));  // before the body grows further
    }
    t->body.append(t->chunk.get(), static_cast<std::size_t>(n));
    read_more(t);
}

void read_more(Transfer* t) {
    t->awaiting = true;
    g_input_stream_read_async(t->stream.get(), t->chunk.get(), kReadChunk, G_PRIORITY_DEFAULT, t->cancellable.get(),
                              on_read, t);
}

// At the end of the final header block, before any body byte: a non-2xx
// answer is complete with its status (its body is never read, so a
// stalling error body cannot hold us), and an announced length over the
// limit is refused at once.
void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* t = static_cast<Transfer*>(data);
    t->awaiting = false;
    GError* error = nullptr;
    t->stream.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (t->answered) {
        g_clear_error(&error);
        return t->engine->settle(t);
    }
    if (t->stream.get() == nullptr) return answer(t, std::unexpected(error_text(error)));
    const long status = static_cast<long>(soup_message_get_status(t->message.get()));
    if (!is_success(status)) return answer(t, HttpResponse{status, {}});
    SoupMessageHeaders* headers = soup_message_get_response_headers(t->message.get());
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
        const goffset announced = soup_message_headers_get_content_length(headers);
        if (announced > static_cast<goffset>(kMaxResponseBody))
            return answer(t, std::unexpected(std::string(kBodyTooLargeError)));
        t->announced = announced;
        // Room for the whole announced body at once: grown by doubling, the
        // body would be held twice over while each larger copy is made.
        // Room that a short body leaves unused is never touched, so it
        // costs no resident memory.
        if (announced > 0) t->body.reserve(static_cast<std::size_t>(announced));
    }
    t->chunk = std::make_unique<char[]>(kReadChunk);
    read_more(t);
}

// The first of `names` that is set and not empty.
std::optional<std::string> first_env(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (auto value = env_text(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

// The proxies the environment names, as libcurl read them: http_proxy (in
// lower case only) for http, https_proxy for https, all_proxy for both, and
// no_proxy's comma-separated hosts, each with its subdomains, going direct
// ("*" for every host). Read once per transfer, it asks no thread of its own,
// as a system-wide resolver would for every connection. Null when no proxy
// is named.
GProxyResolver* proxy_from_environment() {
    const auto http = first_env({"http_proxy"});
    const auto https = first_env({"https_proxy", "HTTPS_PROXY"});
    const auto all = first_env({"all_proxy", "ALL_PROXY"});
    if (!http && !https && !all) return nullptr;
    const std::string no_proxy = first_env({"no_proxy", "NO_PROXY"}).value_or("");
    std::vector<std::string> hosts;
    std::size_t from = 0;
    while (from <= no_proxy.size()) {
        const std::size_t comma = std::min(no_proxy.find(',', from), no_proxy.size());
        std::string host(trim(std::string_view(no_proxy).substr(from, comma - from)));
        from = comma + 1;
        if (host == "*") return nullptr;
        while (!host.empty() && host.front() == '.') host.erase(0, 1);
        if (host.empty()) continue;
        hosts.push_back("*." + host);
        hosts.push_back(std::move(host));
    }
    std::vector<const char*> ignore;
    for (const std::string& host : hosts) ignore.push_back(host.c_str());
    ignore.push_back(nullptr);
    GProxyResolver* resolver =
        g_simple_proxy_resolver_new(all ? all->c_str() : nullptr, const_cast<char**>(ignore.data()));
    auto* simple = G_SIMPLE_PROXY_RESOLVER(resolver);
    if (http) g_simple_proxy_resolver_set_uri_proxy(simple, "http", http->c_str());
    if (https) g_simple_proxy_resolver_set_uri_proxy(simple, "https", https->c_str());
    return resolver;
}

// The request as libsoup takes it, or why it cannot be made.
std::expected<GRef<SoupMessage>, std::string> message_for(const HttpGet& request) {
    GError* error = nullptr;
    GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
    if (uri == nullptr) return std::unexpected(error_text(error));
    const std::string scheme = g_uri_get_scheme(uri);
    if (scheme != "http" && scheme != "https") {
        g_uri_unref(uri);
        return std::unexpected("unsupported URL scheme \"" + scheme + "\" (only http and https)");
    }
    if (g_uri_get_host(uri) == nullptr || *g_uri_get_host(uri) == '\0') {
        g_uri_unref(uri);
        return std::unexpected("URL has no host: " + request.url);
    }
    GRef<SoupMessage> message(soup_message_new_from_uri(SOUP_METHOD_GET, uri));
    g_uri_unref(uri);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
    for (const std::string& line : request.headers) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return std::unexpected("malformed request header: " + line);
        const std::string name = line.substr(0, colon);
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // The connection is the transfer's own and ends with it; the server
    // hears so.
    soup_message_headers_replace(headers, "Connection", "close");
    // A redirect is an answer of its own, as any other non-2xx status.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    return message;
}

void arm_timer(Transfer* t, GMainContext* context);

void Engine::begin(std::unique_ptr<Transfer> owned) {
    Transfer* t = owned.release();
    t->engine = this;
    live.insert(t);
    auto message = message_for(t->request);
    if (!message) return answer(t, std::unexpected(std::move(message.error())));
    t->message = std::move(*message);
    // No features beyond plain HTTP: no content decoding (and so no
    // Accept-Encoding of its own), no cookies, no cache.
    GRef<GProxyResolver> proxies(proxy_from_environment());
    t->session.reset(SOUP_SESSION(g_object_new(SOUP_TYPE_SESSION, "proxy-resolver", proxies.get(), nullptr)));
    soup_session_remove_feature_by_type(t->session.get(), SOUP_TYPE_CONTENT_DECODER);

    // A time-out of zero is none.
    if (t->request.timeout.count() > 0) arm_timer(t, context);

    t->awaiting = true;
    soup_session_send_async(t->session.get(), t->message.get(), G_PRIORITY_DEFAULT, t->cancellable.get(), on_sent, t);
}

// The total time-out: connecting, sending, and receiving headers and body.
void arm_timer(Transfer* t, GMainContext* context) {
    t->timer = g_timeout_source_new(static_cast<guint>(t->request.timeout.count()));
    g_source_set_callback(
        t->timer,
        +[](gpointer data) -> gboolean {
            auto* t = static_cast<Transfer*>(data);
            g_source_unref(t->timer);
            t->timer = nullptr;
            answer(t, std::unexpected("Operation timed out after " + std::to_string(t->request.timeout.count()) +
                                      " milliseconds"));
            return G_SOURCE_REMOVE;
        },
        t, nullptr);
    g_source_attach(t->timer, context);
}

// Frees an answered transfer once libsoup holds no callback of ours.
void Engine::settle(Transfer* t) {
    if (!t->answered || t->awaiting || t->answering) return;
    live.erase(t);
    delete t;
    quit_when_idle();
}

void Engine::cancel_live() {
    // Copied: each answer may free its transfer.
    const std::vector<Transfer*> now(live.begin(), live.end());
    for (Transfer* t : now) {
        if (live.contains(t)) answer(t, std::unexpected(std::string(kCancelledError)));
    }
}

}  // namespace

struct HttpEngine::State {
    Engine engine;
};

HttpEngine::HttpEngine() : state_(std::make_unique<State>()) {
    Engine& engine = state_->engine;
    try {
        engine.thread = std::thread([&engine] {
            g_main_context_push_thread_default(engine.context);
            g_main_loop_run(engine.loop);
            g_main_context_pop_thread_default(engine.context);
        });
    } catch (const std::system_error&) {
        std::lock_guard lock(engine.mutex);
        engine.closed = true;
    }
}

HttpEngine::~HttpEngine() {
    Engine& engine = state_->engine;
    if (!engine.thread.joinable()) return;
    {
        std::lock_guard lock(engine.mutex);
        engine.closed = true;
        engine.post([](Engine& e) {
            e.stopping = true;
            e.cancel_live();
            e.quit_when_idle();
        });
    }
    g_main_context_wakeup(engine.context);
    engine.thread.join();
}

void HttpEngine::start(HttpGet request, HttpDone done) {
    Engine& engine = state_->engine;
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    {
        // Under the lock, so that a close either sees this start queued
        // before its own cancel or turns it away here.
        std::lock_guard lock(engine.mutex);
        if (!engine.closed) {
            engine.post([t = std::move(transfer)](Engine& e) mutable { e.begin(std::move(t)); });
            return;
        }
    }
    HttpDone turned_away = std::move(transfer->done);
    turned_away(
        std::unexpected(std::string(engine.thread.joinable() ? kCancelledError : "cannot start the network thread")));
}

HttpOutcome HttpEngine::get(const HttpGet& request) {
    auto promise = std::make_shared<std::promise<HttpOutcome>>();
    auto future = promise->get_future();
    start(request, [promise](HttpOutcome outcome) { promise->set_value(std::move(outcome)); });
    return future.get();
}

void HttpEngine::cancel_all() {
    Engine& engine = state_->engine;
    std::lock_guard lock(engine.mutex);
    if (engine.closed) return;
    engine.post([](Engine& e) { e.cancel_live(); });
}

void HttpEngine::close() {
    Engine& engine = state_->engine;
    std::unique_lock lock(engine.mutex);
    if (!engine.thread.joinable()) return;
    engine.closed = true;
    const std::uint64_t mine = ++engine.cancels_requested;
    engine.post([mine](Engine& e) {
        e.cancel_live();
        std::lock_guard lock(e.mutex);
        e.cancels_done = std::max(e.cancels_done, mine);
        e.cancelled.notify_all();
    });
    engine.cancelled.wait(lock, [&] { return engine.cancels_done >= mine; });
}

HttpEngine& http_engine() {
    static HttpEngine engine;
    return engine;
}

HttpOutcome http_get(const HttpGet& request) { return http_engine().get(request); }

void blocking_fetch(HttpGet request, Then<HttpOutcome> next) { next(http_get(request)); }

std::optional<std::string_view> reason_phrase(long status) {
    // The registered phrases; codes registered as unused or never given a
    // phrase have none.
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Content";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return std::nullopt;
    }
}

std::string status_text(long status) {
    std::string code = std::to_string(status);
    if (code.size() < 3) code.insert(0, 3 - code.size(), '0');
    return code + " " + std::string(reason_phrase(status).value_or("<unknown status code>"));
}

}  // namespace nolt
