#include "http.h"

#include "curl_library.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace nolt {
namespace {

// The library, once an engine has opened it: every handle below exists
// only after that.
const CurlLibrary& curl() { return **curl_library(); }

struct SlistFree {
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
struct EasyCleanup {
    void operator()(CURL* handle) const { curl().easy_cleanup(handle); }
};

// One request from start to its HttpDone. Owned by the caller while it is
// set up, then by the network thread.
struct Transfer {
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_slist, SlistFree> headers;
    std::array<char, CURL_ERROR_SIZE> error{};
    std::string body;
    bool body_skipped = false;  // non-2xx: the body is deliberately not read
    bool too_large = false;
    HttpDone done;
};

bool is_success(long status) { return status >= 200 && status <= 299; }

// Decides at the end of the final header block, before any body byte: a
// non-2xx answer is complete with its status (its body is never read, so a
// stalling error body cannot hold us), and an announced length over the
// limit is refused at once.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    if (line != "\r\n" && line != "\n") return n;
    long status = 0;
    curl().easy_getinfo(transfer->easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return n;  // an interim 1xx block; the real answer follows
    if (!is_success(status)) {
        transfer->body_skipped = true;
        return 0;
    }
    curl_off_t announced = -1;
    curl().easy_getinfo(transfer->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > static_cast<curl_off_t>(kMaxResponseBody)) {
        transfer->too_large = true;
        return 0;
    }
    // Room for the whole announced body at once: grown by doubling, the
    // body would be held twice over while each larger copy is made. Room
    // that a short body leaves unused is never touched, so it costs no
    // resident memory.
    if (announced > 0) transfer->body.reserve(static_cast<std::size_t>(announced));
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n > kMaxResponseBody - transfer->body.size()) {
        transfer->too_large = true;
        return 0;  // aborts the transfer before the body grows further
    }
    transfer->body.append(data, n);
    return n;
}

std::string curl_text(CURLcode rc) { return curl().easy_strerror(rc); }

// A ready-to-run easy handle for `request`, or libcurl's text for why not.
std::expected<std::unique_ptr<Transfer>, std::string> prepare(const HttpGet& request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->easy.reset(curl().easy_init());
    if (!transfer->easy) return std::unexpected(curl_text(CURLE_FAILED_INIT));
    for (const auto& line : request.headers) {
        curl_slist* grown = curl().slist_append(transfer->headers.get(), line.c_str());
        if (grown == nullptr) return std::unexpected(curl_text(CURLE_OUT_OF_MEMORY));
        (void)transfer->headers.release();
        transfer->headers.reset(grown);
    }

    CURL* h = transfer->easy.get();
    curl().easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals in a threaded process
    curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The multi handle would share connections, names and TLS sessions
    // between transfers; each request keeps to its own instead.
    curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl().easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl().easy_setopt(h, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl().easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl().easy_setopt(h, CURLOPT_ERRORBUFFER, transfer->error.data());
    curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl().easy_setopt(h, CURLOPT_WRITEDATA, transfer.get());
    curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl().easy_setopt(h, CURLOPT_HEADERDATA, transfer.get());
    curl().easy_setopt(h, CURLOPT_PRIVATE, transfer.get());
    if (transfer->headers) curl().easy_setopt(h, CURLOPT_HTTPHEADER, transfer->headers.get());
    return transfer;
}

HttpOutcome outcome_of(Transfer& transfer, CURLcode rc) {
    long status = 0;
    curl().easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (transfer.too_large) return std::unexpected(std::string(kBodyTooLargeError));
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.body_skipped)) {
        if (!is_success(status)) return HttpResponse{status, {}};
        return HttpResponse{status, std::move(transfer.body)};
    }
    return std::unexpected(transfer.error[0] != '\0' ? std::string(transfer.error.data()) : curl_text(rc));
}

// Hands the outcome over; the handle and its connection are gone by then.
void complete(std::unique_ptr<Transfer> transfer, HttpOutcome outcome) {
    HttpDone done = std::move(transfer->done);
    transfer.reset();
    try {
        done(std::move(outcome));
    } catch (...) {
        // A caller's callback must not take the network thread down with it.
    }
}

}  // namespace

struct HttpEngine::State {
    CURLM* multi = nullptr;
    std::string unavailable;  // why libcurl could not be opened, if it could not
    std::thread thread;

    std::mutex mutex;
    // Guarded by `mutex`: what callers hand to the network thread.
    std::vector<std::unique_ptr<Transfer>> incoming;
    // Cancels asked for, and the last one the network thread has carried out.
    std::uint64_t cancels_requested = 0;
    std::uint64_t cancels_done = 0;
    std::condition_variable cancelled;
    bool closed = false;
    bool stopping = false;

    // Network thread only.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active;

    void run();
    void cancel_active();
};

void HttpEngine::State::cancel_active() {
    for (auto& [easy, transfer] : active) {
        curl().multi_remove_handle(multi, easy);
        complete(std::move(transfer), std::unexpected(std::string(kCancelledError)));
    }
    active.clear();
}

void HttpEngine::State::run() {
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> taken;
        std::uint64_t cancel_to = 0;
        bool cancel = false;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            taken.swap(incoming);
            cancel_to = cancels_requested;
            cancel = cancel_to != cancels_done;
            stop = stopping;
        }
        if (cancel) {
            // Requests handed over before the cancel are in flight too.
            for (auto& transfer : taken) complete(std::move(transfer), std::unexpected(std::string(kCancelledError)));
            taken.clear();
            cancel_active();
            {
                std::lock_guard lock(mutex);
                cancels_done = cancel_to;
            }
            cancelled.notify_all();
        }
        if (stop) return;
        for (auto& transfer : taken) {
            CURL* easy = transfer->easy.get();
            if (const CURLMcode rc = curl().multi_add_handle(multi, easy); rc != CURLM_OK) {
                complete(std::move(transfer), std::unexpected(std::string(curl().multi_strerror(rc))));
                continue;
            }
            active.emplace(easy, std::move(transfer));
        }

        int running = 0;
        curl().multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl().multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with the handle's removal: read it first.
            CURL* easy = message->easy_handle;
            const CURLcode rc = message->data.result;
            const auto it = active.find(easy);
            if (it == active.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            active.erase(it);
            curl().multi_remove_handle(multi, easy);
            HttpOutcome outcome = outcome_of(*transfer, rc);
            complete(std::move(transfer), std::move(outcome));
        }
        // Wakes early for libcurl's own timers and for curl_multi_wakeup.
        curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

HttpEngine::HttpEngine() : state_(std::make_unique<State>()) {
    if (const auto library = curl_library(); !library) {
        state_->unavailable = library.error();
        return;
    }
    state_->multi = curl().multi_init();
    if (state_->multi == nullptr) return;
    // One connection per transfer, as many as there are transfers.
    curl().multi_setopt(state_->multi, CURLMOPT_PIPELINING, CURLPIPE_NOTHING);
    try {
        state_->thread = std::thread([state = state_.get()] { state->run(); });
    } catch (const std::system_error&) {
        curl().multi_cleanup(state_->multi);
        state_->multi = nullptr;
    }
}

HttpEngine::~HttpEngine() {
    if (state_->multi == nullptr) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        ++state_->cancels_requested;
        state_->stopping = true;
    }
    curl().multi_wakeup(state_->multi);
    state_->thread.join();
    curl().multi_cleanup(state_->multi);
}

void HttpEngine::start(HttpGet request, HttpDone done) {
    if (state_->multi == nullptr) {
        done(std::unexpected(state_->unavailable.empty() ? std::string("cannot start the network thread")
                                                         : state_->unavailable));
        return;
    }
    auto transfer = prepare(request);
    if (!transfer) {
        done(std::unexpected(std::move(transfer.error())));
        return;
    }
    (*transfer)->done = std::move(done);
    {
        std::unique_lock lock(state_->mutex);
        if (!state_->closed) {
            state_->incoming.push_back(std::move(*transfer));
            lock.unlock();
            curl().multi_wakeup(state_->multi);
            return;
        }
    }
    complete(std::move(*transfer), std::unexpected(std::string(kCancelledError)));
}

HttpOutcome HttpEngine::get(const HttpGet& request) {
    auto promise = std::make_shared<std::promise<HttpOutcome>>();
    auto future = promise->get_future();
    start(request, [promise](HttpOutcome outcome) { promise->set_value(std::move(outcome)); });
    return future.get();
}

void HttpEngine::cancel_all() {
    if (state_->multi == nullptr) return;
    {
        std::lock_guard lock(state_->mutex);
        ++state_->cancels_requested;
    }
    curl().multi_wakeup(state_->multi);
}

void HttpEngine::close() {
    if (state_->multi == nullptr) return;
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    const std::uint64_t mine = ++state_->cancels_requested;
    lock.unlock();
    curl().multi_wakeup(state_->multi);
    lock.lock();
    state_->cancelled.wait(lock, [&] { return state_->cancels_done >= mine; });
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
