/*
 * Carries work from the shell outward: tasks to the main thread, addresses to the desktop's
 * default program, and events to the page. An event is turned into JSON text where it is raised,
 * then crosses to the main thread, where the view is looked up and the page's dispatcher called.
 */
#include "shell.h"

#include <string>

#include "environment.h"
#include "fault.h"

namespace nolt::shell {

// GLib runs the task at once when the caller already owns the main context; otherwise it waits in
// the main loop's queue. Either way the destroy callback frees the box after the run.
void on_main_thread(std::function<void()> task) {
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // GLib's frames above this one are C: nothing may unwind into them.
            contain_exceptions("main-thread task threw", *static_cast<std::function<void()>*>(data));
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void launch_default(const char* uri) noexcept {
    GdkDisplay* display = gdk_display_get_default();
    GAppLaunchContext* context = display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                                    : g_app_launch_context_new();
    // The program opened runs as if the user had started it.
    for (const std::string& name : variables_set_for_this_browser())
        g_app_launch_context_unsetenv(context, name.c_str());
    // Returns before the program has started, and with no callback given the outcome of the launch
    // is not reported.
    g_app_info_launch_default_for_uri_async(uri, context, nullptr, nullptr, nullptr);
    g_object_unref(context);
}

void emit_event(Shell& shell, std::string event, Json payload) {
    // Invalid UTF-8 in the payload becomes replacement characters instead of an exception, which
    // also keeps the text valid for the GVariant string below.
    std::string payload_json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The shell is captured by reference and must outlive the queued task; the view is checked
    // inside because it may be gone by then.
    on_main_thread([&shell, event = std::move(event), payload_json = std::move(payload_json)] {
        if (shell.view == nullptr) return;
        // Name and payload travel as arguments, never as script text.
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(event.c_str()));
        g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
        call_page_function(shell.view, "if (window.__NOLT__) window.__NOLT__.dispatch(name, payload);",
                           g_variant_builder_end(&args));
    });
}

}  // namespace nolt::shell
