#include "http.h"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>
#include <utility>

namespace nolt {
namespace {

void init_curl_once() {
    // curl_global_init is not guaranteed thread-safe; fetches run on many workers.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* handle = nullptr;
    std::string body;
    bool body_skipped = false;  // non-2xx: the body is deliberately not read
    bool too_large = false;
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
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return n;  // an interim 1xx block; the real answer follows
    if (!is_success(status)) {
        transfer->body_skipped = true;
        return 0;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > static_cast<curl_off_t>(kMaxResponseBody)) {
        transfer->too_large = true;
        return 0;
    }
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

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

std::expected<HttpResponse, std::string> http_get(const HttpGet& request) {
    init_curl_once();
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) return std::unexpected(std::string(curl_easy_strerror(CURLE_FAILED_INIT)));
    CURL* h = easy.get();

    std::unique_ptr<curl_slist, SlistFree> headers;
    for (const auto& line : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
        (void)headers.release();
        headers.reset(grown);
    }

    Transfer transfer;
    transfer.handle = h;
    std::array<char, CURL_ERROR_SIZE> error{};

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs must not raise signals in worker threads
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error.data());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

    if (transfer.too_large) return std::unexpected(std::string(kBodyTooLargeError));
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && transfer.body_skipped)) {
        if (!is_success(status)) return HttpResponse{status, {}};
        return HttpResponse{status, std::move(transfer.body)};
    }
    return std::unexpected(error[0] != '\0' ? std::string(error.data()) : std::string(curl_easy_strerror(rc)));
}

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
