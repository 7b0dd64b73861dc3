// The command bridge: the page posts {command, args} to the reply-capable
// script message handler "nolt" (or fetches ipc://localhost/<command>), the
// call goes to the backend's command handler or to a shell operation, and
// the reply returns as the JSON text {"ok": value} or {"error": "text"}.
#include <utility>

#include "core/policy.h"
#include "fault.h"
#include "shell.h"

namespace nolt::shell {

namespace {

constexpr const char* kHandlerName = "nolt";

std::string envelope_ok(const Json& value) {
    Json envelope = Json::object();
    envelope["ok"] = value;
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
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

void receive_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                     gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    // Only the app's own page may call; anything else on the view (which the
    // navigation policy should never let in) is refused before decoding.
    if (!is_app_page(shell, shell.view) || !jsc_value_is_object(message)) {
        JSCContext* context = jsc_value_get_context(message);
        JSCValue* text = jsc_value_new_string(context, envelope_error("call refused: not the app's own page").c_str());
        webkit_script_message_reply_return_value(reply, text);
        g_object_unref(text);
        return;
    }
    const std::string name = property_string(message, "command");
    const std::string args = property_string(message, "args");
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    webkit_script_message_reply_ref(reply);
    dispatch_call(shell, name, args, [reply, context](std::string envelope) {
        JSCValue* text = jsc_value_new_string(context, envelope.c_str());
        webkit_script_message_reply_return_value(reply, text);
        g_object_unref(text);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
}

gboolean on_message_with_reply(WebKitUserContentManager* content, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer data) {
    // Called from WebKit's C frames: nothing may unwind into them.
    contain_exceptions("bridge message", [&] { receive_message(content, message, reply, data); });
    return TRUE;
}

}  // namespace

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
    WebKitUserScript* script = webkit_user_script_new(
        std::string(shell.config.page_script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
        // The bridge benchmark's payload source exists only in bench runs.
        const bool bench_op = op == "bench.payload" && g_strcmp0(g_getenv("NOLT_BENCH"), "1") == 0;
        if (!bench_op && !access_allows(shell.config.access, op)) {
            reply(envelope_error("shell operation " + std::string(op) + " is not allowed for window " +
                                 std::string(shell.config.window.label)));
            return;
        }
        auto result = run_shell_op(shell, op, args);
        reply(result ? envelope_ok(*result) : envelope_error(result.error()));
        return;
    }
    // Asynchronous commands reply on a worker thread; the reply hops back to
    // the main thread, where the webview may be touched.
    auto shared_reply = std::make_shared<EnvelopeReply>(std::move(reply));
    shell.commands->call(name, args, [shared_reply](CallResult result) {
        std::string envelope = result ? envelope_ok(*result) : envelope_error(result.error().message);
        on_main_thread([shared_reply, envelope = std::move(envelope)]() mutable {
            (*shared_reply)(std::move(envelope));
        });
    });
}

}  // namespace nolt::shell
