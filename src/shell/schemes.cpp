// The two custom schemes: nolt://localhost serves the embedded front end,
// ipc://localhost carries the command bridge's fetch form. Both are secure
// and CORS-enabled; WebKitGTK silently bypasses a handler that is not.
#include <string>

#include "core/assets.h"
#include "core/policy.h"
#include "fault.h"
#include "shell.h"

namespace nolt::shell {

namespace {

// Answers the page's requests on the two schemes. A request enters through a callback set by
// register_schemes and goes to serve_app, which inflates an embedded asset, or to serve_ipc, which
// checks the caller, reads the body and passes the command to dispatch_call. Both end in finish,
// which builds the response and completes the request: serve_app does so before it returns, a
// dispatched call when its reply runs.
void finish(WebKitURISchemeRequest* request, int status, std::string_view mime, std::string body,
            const std::vector<std::pair<const char*, std::string>>& headers) {
    // The text moves into a heap string because the stream may be read after this returns. The
    // GBytes points into that string without copying it, and free_reply_text releases it with the
    // last reference.
    auto* bytes_owner = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(bytes_owner->data(), bytes_owner->size(), free_reply_text, bytes_owner);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Given as a header too, or the page's fetch() sees no Content-Type.
    soup_message_headers_append(soup_headers, "Content-Type", std::string(mime).c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name, value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop the local references; the response keeps the stream, and the stream the bytes,
    // for as long as they are needed.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
    const Shell& shell = *static_cast<const Shell*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The interface's own view only: no other view may read the app.
    const bool own_view = shell.view != nullptr && webkit_uri_scheme_request_get_web_view(request) == shell.view;
    const auto key = own_view && is_same_origin(uri, kAppOrigin)
                         ? asset_key_for(webkit_uri_scheme_request_get_path(request))
                         : std::nullopt;
    const EmbeddedAsset* asset = key ? find_asset(shell.config.assets, *key) : nullptr;
    if (asset == nullptr) {
        finish(request, 404, "text/plain; charset=utf-8", "not found", {});
        return;
    }
    auto body = gzip_inflate(asset->gzip, asset->size);
    if (!body) {
        finish(request, 500, "text/plain; charset=utf-8", body.error(), {});
        return;
    }
    std::vector<std::pair<const char*, std::string>> headers{{"X-Content-Type-Options", "nosniff"},
                                                             {"Cache-Control", "no-cache"}};
    if (asset->mime.starts_with("text/html")) {
        headers.emplace_back("Content-Security-Policy", std::string(shell.config.content_security_policy));
    }
    finish(request, 200, asset->mime, std::move(*body), headers);
}

// Reads the request's body in pieces of up to 64 KiB, blocking until the stream ends. Pieces are
// appended by length, so zero bytes survive; a request without a body gives an empty string.
std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    char buffer[65536];
    for (;;) {
        const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return body;
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    const std::vector<std::pair<const char*, std::string>> cors{
        {"Access-Control-Allow-Origin", std::string(kAppOrigin)}};
    SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = request_headers ? soup_message_headers_get_one(request_headers, "Origin") : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // The caller must be the app's page on our view, and say so in Origin.
    if (!is_app_page(shell, webkit_uri_scheme_request_get_web_view(request)) || origin == nullptr ||
        std::string_view(origin) != kAppOrigin || method == nullptr || std::string_view(method) != "POST") {
        finish(request, 403, "application/json", R"({"error":"call refused: not the app's own page"})", cors);
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Unescaped as bytes: "%00" stays in the name (which no command has),
    // rather than ending it early or emptying it.
    std::string command;
    // The path without its slash is the command: "/a%20b" gives "a b". A malformed escape yields
    // null and leaves the command empty, which is still dispatched.
    if (GBytes* name = g_uri_unescape_bytes(path != nullptr && path[0] == '/' ? path + 1 : "", -1, nullptr, nullptr)) {
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(name, &size));
        if (data != nullptr) command.assign(data, size);
        g_bytes_unref(name);
    }
    // The reply may come after this function has returned, so the request is kept alive until
    // then. Even a failed call answers 200, with its error inside the envelope.
    g_object_ref(request);
    dispatch_call(shell, command, read_body(request), [request, cors](std::string envelope) {
        finish(request, 200, "application/json", std::move(envelope), cors);
        g_object_unref(request);
    });
}

}  // namespace

// Both handlers receive the address of `shell` with no destroy notify, so it must outlive the
// context.
void register_schemes(Shell& shell, WebKitWebContext* context) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const std::string_view scheme : {kAppScheme, kIpcScheme}) {
        const std::string name(scheme);
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    // WebKit calls these from C frames: nothing may unwind into them.
    webkit_web_context_register_uri_scheme(
        context, std::string(kAppScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            contain_exceptions("asset request", [&] { serve_app(request, data); });
        },
        &shell, nullptr);
    webkit_web_context_register_uri_scheme(
        context, std::string(kIpcScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            contain_exceptions("ipc request", [&] { serve_ipc(request, data); });
        },
        &shell, nullptr);
}

}  // namespace nolt::shell
