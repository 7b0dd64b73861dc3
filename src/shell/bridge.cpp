// The command bridge: the page fetches ipc://localhost/<command> with the
// arguments as the request's body (schemes.cpp), the call goes to the
// backend's command handler, to a shell operation ("shell:...") or to one of
// the page's own reports ("page:...", page_messages.cpp), and the answer is
// the response, the JSON text {"ok": value} or {"error": "text"}, given
// whenever it is ready.
#include <atomic>
#include <cstddef>  // defines __GLIBC__ where it applies
#include <memory>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/policy.h"
#include "shell.h"

namespace nolt::shell {

namespace {

std::string envelope_ok(const Json& value) {
    Json envelope = Json::object();
    envelope["ok"] = value;
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A pre-encoded answer is wrapped in place: its text is not copied again.
std::string envelope_ok(CommandValue value) {
    if (!std::holds_alternative<JsonText>(value)) return envelope_ok(std::get<Json>(value));
    std::string envelope = dump(std::move(value));
    envelope.insert(0, R"({"ok":)");
    envelope += '}';
    return envelope;
}

std::string envelope_error(std::string_view message) {
    Json envelope = Json::object();
    envelope["error"] = message;
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void trim_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A large answer is built and freed on the worker and network threads,
// whose malloc arenas glibc does not shrink by itself: without a trim the
// window would keep the peak of its largest reply for good. Replies freed
// within the same moment share one trim.
constexpr std::size_t kLargeReplyBytes = 1 << 20;
std::atomic<bool> reply_trim_pending{false};

void release_memory_soon() {
    if (reply_trim_pending.exchange(true)) return;
    g_timeout_add_once(
        200,
        +[](gpointer) {
            reply_trim_pending = false;
            trim_heap();
        },
        nullptr);
}

}  // namespace

void call_page_function(WebKitWebView* view, const char* body, GVariant* arguments) {
    // WebKit only reads the arguments during the call and never sinks a
    // floating reference: without this sink and unref each one, with every
    // text it carries, would stay allocated for good.
    g_variant_ref_sink(arguments);
    webkit_web_view_call_async_javascript_function(view, body, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
    g_variant_unref(arguments);
}

void release_memory_after(guint delay_ms) {
    g_timeout_add_once(
        delay_ms, +[](gpointer) { trim_heap(); }, nullptr);
}

void free_reply_text(gpointer boxed_text) {
    auto* text = static_cast<std::string*>(boxed_text);
    const bool large = text->size() >= kLargeReplyBytes;
    delete text;
    if (large) release_memory_soon();
}

bool is_app_page(const Shell& shell, WebKitWebView* view) {
    if (view == nullptr || view != shell.view) return false;
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && is_same_origin(uri, kAppOrigin);
}

void install_bridge(Shell& shell, WebKitUserContentManager* content) {
    // The host script is a function of the shell's options; it goes into
    // the app's top-level document only.
    const std::string source =
        std::string(shell.config.page_script) + "(" + Json{{"tracing", page_traces(shell)}}.dump() + ");";
    const std::string allow = std::string(kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void dispatch_call(Shell& shell, std::string_view name, std::string_view args_json, EnvelopeReply reply) {
    auto parsed = parse_json(args_json.empty() ? std::string_view("{}") : args_json);
    if (!parsed) {
        reply(envelope_error("invalid args for command " + std::string(name) + ": not JSON"));
        return;
    }
    const Json args = std::move(*parsed);
    if (name.starts_with(kPageReportPrefix)) {
        auto result =
            take_page_report(shell, name.substr(kPageReportPrefix.size()), args.is_object() ? args : Json::object());
        reply(result ? envelope_ok(*result) : envelope_error(result.error()));
        return;
    }
    if (name.starts_with(kShellOpPrefix)) {
        const std::string_view op = name.substr(kShellOpPrefix.size());
        // The benchmarks' and tests' own operations exist only in bench runs.
        if (shell.bench && run_test_content_op(shell, op, args, [reply](std::expected<Json, std::string> result) {
                reply(result ? envelope_ok(*result) : envelope_error(result.error()));
            })) {
            return;
        }
        const bool bench_op = op == "bench.payload" && shell.bench;
        if (!bench_op && !access_allows(shell.config.access, op)) {
            reply(envelope_error("shell operation " + std::string(op) + " is not allowed for window " +
                                 std::string(shell.config.window.label)));
            return;
        }
        auto result = run_shell_op(shell, op, args);
        reply(result ? envelope_ok(*result) : envelope_error(result.error()));
        return;
    }
    // A window without a command handler (the shell's own window tests) has
    // no commands to run.
    if (!shell.commands) {
        reply(envelope_error("command " + std::string(name) + " not found"));
        return;
    }
    // Asynchronous commands reply on a worker thread; the reply hops back to
    // the main thread, where the webview may be touched.
    auto shared_reply = std::make_shared<EnvelopeReply>(std::move(reply));
    shell.commands->call(name, args, [shared_reply](CallResult result) {
        std::string envelope = result ? envelope_ok(std::move(*result)) : envelope_error(result.error().message);
        on_main_thread(
            [shared_reply, envelope = std::move(envelope)]() mutable { (*shared_reply)(std::move(envelope)); });
    });
}

}  // namespace nolt::shell
