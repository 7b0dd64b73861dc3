// The messages the interface's page sends the shell besides its calls
// (bridge.cpp): its report that the interface is drawn, its request for the
// keys typed before it listened, and, when tracing, its own start-up phases.
// Each is taken only from the app's own page.
#include <optional>
#include <string>
#include <vector>

#include "fault.h"
#include "shell.h"
#include "trace.h"

namespace nolt::shell {

namespace {

// The number under `key` of a page's message, when it is an object that has one.
std::optional<double> number_in(JSCValue* message, const char* key) {
    if (!jsc_value_is_object(message)) return std::nullopt;
    JSCValue* value = jsc_value_object_get_property(message, key);
    std::optional<double> number;
    if (jsc_value_is_number(value)) number = jsc_value_to_double(value);
    g_object_unref(value);
    return number;
}

// The page's report that the frame showing its interface has been drawn, as
// {at} on its wall clock. Offered in every mode: the window buttons wait for it.
constexpr const char* kInterfaceShownHandler = "noltInterfaceShown";

void receive_interface_shown(Shell& shell, JSCValue* message) {
    if (!is_app_page(shell, shell.view)) return;
    if (const auto at = number_in(message, "at")) trace::mark_page(trace::phase_name(trace::Phase::ChromeFramed), *at);
    report_interface_shown(shell);
}

void on_interface_shown(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    contain_exceptions("interface report", [&] { receive_interface_shown(*static_cast<Shell*>(data), message); });
}

// Keys typed while the interface cannot take them yet are kept by the window
// (EarlyKeys, input.cpp) and handed over when the page asks through this
// handler, once its interface listens; the reply is a JSON list of {key,
// ctrl, shift, alt, meta}. The first answer ends the keeping: later keys go
// to the page itself.
constexpr const char* kEarlyKeysHandler = "noltEarlyKeys";

std::string early_keys_json(const std::vector<TypedKey>& keys) {
    Json list = Json::array();
    for (const TypedKey& k : keys) {
        list.push_back({{"key", k.key}, {"ctrl", k.ctrl}, {"shift", k.shift}, {"alt", k.alt}, {"meta", k.meta}});
    }
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void answer_early_keys(Shell& shell, JSCValue* message, WebKitScriptMessageReply* reply) {
    const std::string text = is_app_page(shell, shell.view) ? early_keys_json(shell.early_keys.hand_over()) : "[]";
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

gboolean on_early_keys_asked(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    contain_exceptions("early keys", [&] { answer_early_keys(*static_cast<Shell*>(data), message, reply); });
    return TRUE;
}

// Under NOLT_TRACE=1 or NOLT_BENCH=1 only: the page reports its own phases
// here, as {phase, at} with `at` on its wall clock. The handler exists in no
// other mode, so the page sends nothing otherwise.
constexpr const char* kTraceHandler = "noltTrace";

void receive_trace_message(const Shell& shell, JSCValue* message) {
    if (!is_app_page(shell, shell.view)) return;
    const auto at = number_in(message, "at");
    if (!at) return;
    JSCValue* phase = jsc_value_object_get_property(message, "phase");
    if (jsc_value_is_string(phase)) {
        char* name = jsc_value_to_string(phase);
        trace::mark_page(name, *at);
        g_free(name);
    }
    g_object_unref(phase);
}

void on_trace_message(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    contain_exceptions("trace message", [&] { receive_trace_message(*static_cast<const Shell*>(data), message); });
}

// A handler the page reaches as `window.webkit.messageHandlers[name]`.
struct PageMessage {
    const char* name;
    GCallback on_message;
    bool replies;                   // the page awaits an answer (postMessage's promise)
    bool (*offered)(const Shell&);  // in this mode
};

bool always(const Shell&) { return true; }
bool tracing(const Shell& shell) { return trace::enabled() || shell.bench; }

const PageMessage kPageMessages[] = {
    {kInterfaceShownHandler, G_CALLBACK(on_interface_shown), false, always},
    {kEarlyKeysHandler, G_CALLBACK(on_early_keys_asked), true, always},
    {kTraceHandler, G_CALLBACK(on_trace_message), false, tracing},
};

void add_page_message(WebKitUserContentManager* content, const PageMessage& message, Shell& shell) {
    const std::string signal =
        std::string(message.replies ? "script-message-with-reply-received::" : "script-message-received::") +
        message.name;
    g_signal_connect(content, signal.c_str(), message.on_message, &shell);
    if (message.replies) {
        webkit_user_content_manager_register_script_message_handler_with_reply(content, message.name, nullptr);
    } else {
        webkit_user_content_manager_register_script_message_handler(content, message.name, nullptr);
    }
}

}  // namespace

void install_page_messages(Shell& shell, WebKitUserContentManager* content) {
    for (const PageMessage& message : kPageMessages) {
        if (message.offered(shell)) add_page_message(content, message, shell);
    }
}

}  // namespace nolt::shell
