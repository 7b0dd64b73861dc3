// The command bridge: the page posts {command, args, id} to the
// reply-capable script message handler "nolt" (or fetches
// ipc://localhost/<command>), the call goes to the backend's command handler
// or to a shell operation, and the reply returns as the JSON text
// {"ok": value} or {"error": "text"}: at once when it is ready, else through
// window.__NOLT__.settle(id, text) when it is.
#include <atomic>
#include <cstddef>  // defines __GLIBC__ where it applies
#include <memory>
#include <optional>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/policy.h"
#include "fault.h"
#include "shell.h"

namespace nolt::shell {

namespace {

constexpr const char* kHandlerName = "nolt";
// The immediate answer to a call whose result is settled later by id.
constexpr std::string_view kDeferred = R"({"deferred":true})";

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

// The whole string, NUL characters included: a command name cut at a NUL
// would run a command the page never named.
std::string property_string(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value != nullptr && jsc_value_is_string(value)) {
        if (GBytes* bytes = jsc_value_to_string_as_bytes(value)) {
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            if (data != nullptr) text.assign(data, size);
            g_bytes_unref(bytes);
        }
    }
    if (value != nullptr) g_object_unref(value);
    return text;
}

JSCValue* reply_text(JSCValue* message, const std::string& text) {
    return jsc_value_new_string(jsc_value_get_context(message), text.c_str());
}

// Hands a later answer to the page's host script, which settles the call
// with this id. The text travels as a GVariant built over the envelope
// itself (no copy here); WebKit makes the script value in a context of its
// own at the time of the call, and the envelope is freed when it returns.
void settle_later(Shell& shell, const std::string& id, std::string envelope) {
    if (!is_app_page(shell, shell.view)) return;  // the page that asked is gone
    auto* boxed = new std::string(std::move(envelope));
    GVariant* text =
        g_variant_new_from_data(G_VARIANT_TYPE_STRING, boxed->c_str(), boxed->size() + 1, TRUE, free_reply_text, boxed);
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "id", g_variant_new_string(id.c_str()));
    g_variant_builder_add(&args, "{sv}", "reply", text);
    call_page_function(shell.view, "if (window.__NOLT__) window.__NOLT__.settle(id, reply);",
                       g_variant_builder_end(&args));
}

// Every message is answered before this handler returns, while the script
// context the message arrived in is still WebKit's current one: WebKit
// drops that context after some seconds without messages, and a reply
// value made in it afterwards crashes the web view's allocator. An answer
// that is not ready yet is marked deferred and settled later by id.
void receive_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    auto answer = [&](const std::string& text) {
        JSCValue* value = reply_text(message, text);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    };
    // Only the app's own page may call; anything else on the view (which the
    // navigation policy should never let in) is refused before decoding.
    if (!is_app_page(shell, shell.view) || !jsc_value_is_object(message)) {
        answer(envelope_error("call refused: not the app's own page"));
        return;
    }
    const std::string name = property_string(message, "command");
    const std::string args = property_string(message, "args");
    const std::string id = property_string(message, "id");
    struct Call {
        bool handler_returned = false;
        std::optional<std::string> immediate;
    };
    auto call = std::make_shared<Call>();
    dispatch_call(shell, name, args, [call, &shell, id](std::string envelope) {
        if (!call->handler_returned) {
            call->immediate = std::move(envelope);
        } else if (!id.empty()) {
            settle_later(shell, id, std::move(envelope));
        }
    });
    call->handler_returned = true;
    if (call->immediate) {
        answer(*call->immediate);
    } else if (id.empty()) {
        answer(envelope_error("call " + name + " has no id to answer it by later"));
    } else {
        answer(std::string(kDeferred));
    }
}

gboolean on_message_with_reply(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer data) {
    // Called from WebKit's C frames: nothing may unwind into them.
    contain_exceptions("bridge message", [&] { receive_message(content, message, reply, data); });
    return TRUE;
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
    g_signal_connect(content, "script-message-with-reply-received::nolt", G_CALLBACK(on_message_with_reply), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
    // The host script goes into the app's top-level document only.
    const std::string allow = std::string(kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(std::string(shell.config.page_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
