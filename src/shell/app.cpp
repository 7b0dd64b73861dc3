// run(): the executable's whole life. It chooses the toolkit's and the web
// engine's settings before any thread starts, registers the single-instance,
// URL-opener and deep-link facilities (in that order), sets the start-up
// hook and the command handler, builds the fixed configuration on a thread
// with an 8 MiB stack, and hands the main thread to the GTK event loop.
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "defaults.h"
#include "fault.h"
#include "http.h"
#include "lib.h"
#include "shell.h"
#include "text.h"
#include "trace.h"

namespace nolt {

namespace {

using shell::Shell;

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

class WindowDeepLinks final : public DeepLinkTarget {
public:
    explicit WindowDeepLinks(Shell& shell) : shell_(shell) {}
    void emit_open(const DeepLinkEvent& event) override {
        shell::emit_event(shell_, std::string(kDeepLinkEvent), to_json(event));
    }
    void bring_forward() override {
        shell::on_main_thread([this] { shell::bring_window_forward(shell_); });
    }

private:
    Shell& shell_;
};

// The standard text form of a launch address: the scheme in lower case,
// the rest as given.
std::string standard_form(std::string_view link) {
    const std::string_view trimmed = trim(link);
    const auto colon = trimmed.find(':');
    return ascii_lower(trimmed.substr(0, colon)) + std::string(trimmed.substr(colon));
}

// One round trip: whether a running instance already holds our name, so
// that a second launch starts no page it would never show.
bool name_has_owner(GDBusConnection* bus, std::string_view name) {
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", std::string(name).c_str()),
                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

bool env_flag(const char* name) { return env_text(name) == "1"; }

// Start-up hook: runs once the main window exists. Later addresses from the
// system arrive as second launches (the .desktop file's %U), so there is no
// separate subscription to make here.
void startup_hook(Shell& shell, WindowDeepLinks& links) {
    if (!shell.launch_links.empty()) emit_deep_links(links, shell.launch_links);
}

struct RunState {
    Shell& shell;
    WindowDeepLinks& links;
};

// The exit status that tells a second launch it reached a window on its way
// out: rather than hand its addresses to a page that will never show them,
// it waits for this instance to be gone and starts as the first instance.
constexpr int kLaunchAfterClose = 75;  // EX_TEMPFAIL

// How long such a launch waits for the closing instance to leave the bus:
// the close's own grace (closing.cpp) and the teardown, with room to spare.
constexpr gint64 kCloseWaitUs = 10 * G_USEC_PER_SEC;
constexpr guint kCloseWaitStepMs = 50;

int take_command_line(RunState& state, GApplicationCommandLine* command_line) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    const std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const std::vector<std::string> kept = second_launch_links(args);
    if (g_application_command_line_get_is_remote(command_line)) {
        if (state.shell.closing) return kLaunchAfterClose;
        // A second launch: hand its vorn: arguments to the page; the working
        // directory plays no part.
        if (!kept.empty()) emit_deep_links(state.links, kept);
        return 0;
    }
    if (state.shell.window != nullptr) return 0;
    for (const std::string& link : kept) state.shell.launch_links.push_back(standard_form(link));
    shell::create_main_window(state.shell);
    startup_hook(state.shell, state.links);
    return 0;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    int status = 0;
    contain_exceptions("command line",
                       [&] { status = take_command_line(*static_cast<RunState*>(data), command_line); });
    return status;
}

// A launch that reached a closing window: once that instance has left the
// bus, this process starts over as the first instance, with its own
// arguments. Returns only when it cannot (the exit status to end with).
int launch_after_close(std::string_view name, char** argv) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const gint64 deadline = g_get_monotonic_time() + kCloseWaitUs;
    bool gone = bus == nullptr || !name_has_owner(bus, name);
    while (!gone && g_get_monotonic_time() < deadline) {
        g_usleep(kCloseWaitStepMs * 1000);
        gone = !name_has_owner(bus, name);
    }
    if (bus != nullptr) g_object_unref(bus);
    if (!gone) {
        std::cerr << "error while running NOLT browser: the closing window did not go away\n";
        return 1;
    }
    execv("/proc/self/exe", argv);
    std::cerr << "error while running NOLT browser: cannot start again: " << std::strerror(errno) << '\n';
    return 1;
}

GtkWidget* automation_view(WebKitAutomationSession*, gpointer data) {
    return GTK_WIDGET(static_cast<Shell*>(data)->view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(shell.config.identity.product_name).c_str());
    webkit_application_info_set_version(info, NOLT_VERSION_MAJOR, NOLT_VERSION_MINOR, NOLT_VERSION_PATCH);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), &shell);
}

// The configuration is compiled in; "building" it checks that the
// generated data is whole before anything is shown.
std::expected<void, std::string> build_context(const shell::AppConfig& config) {
    if (shell::find_asset(config.assets, config.window.url) == nullptr) {
        return std::unexpected("the embedded front end has no " + std::string(config.window.url));
    }
    if (config.content_security_policy.empty()) return std::unexpected(std::string("empty content-security policy"));
    return {};
}

int build_context_on_big_stack(const shell::AppConfig& config) {
    struct Job {
        const shell::AppConfig* config;
        std::expected<void, std::string> result;
    } job{&config, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    const int rc = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
            auto* j = static_cast<Job*>(data);
            j->result = build_context(*j->config);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << '\n';
        return 101;
    }
    pthread_join(thread, nullptr);
    if (!job.result) {
        std::cerr << "failed to build the generated context: " << job.result.error() << '\n';
        return 101;
    }
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    // Answered here, before any display, bus or running window is involved.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "nolt " << kVersion << '\n';
        return 0;
    }
    // Before any thread starts: setting the environment later would race
    // with threads reading it.
    shell::choose_engine_settings(shell::has_render_node());
    trace::start();
    trace::mark(trace::Phase::MainEntered);
    Shell shell{shell::app_config()};
    shell.automation = env_flag("NOLT_AUTOMATION");
    shell.bench = env_flag("NOLT_BENCH");
    WindowDeepLinks links(shell);

    // 1. Facilities, in order: single instance, URL opener, deep links.
    // Under automation the WebDriver owns the process, so the single
    // instance is off unless a test asks for it.
    // The URL opener is the page's host script plus the navigation policy;
    // deep links are the .desktop file's vorn scheme and the launch addresses.
    bool single_instance = !shell.automation || env_flag("NOLT_SINGLE_INSTANCE");
    // 2. Start-up hook and command handler.
    auto pool = WorkerPool::start();
    if (!pool) {
        std::cerr << "error while running NOLT browser: " << pool.error() << '\n';
        return 1;
    }
    shell.pool = std::move(*pool);
    // Synchronous commands run on the main thread, so a change of the name
    // map waits only briefly for a lock another process holds.
    shell.commands = std::make_unique<CommandHandler>(
        [&shell](std::function<void()> task) { shell.pool->post(std::move(task)); }, main_thread_services());

    // 3. The configuration context.
    if (const int status = build_context_on_big_stack(shell.config); status != 0) return status;

    // 4. The application, then the event loop.
    if (!gtk_init_check()) {
        std::cerr << "error while running NOLT browser: cannot open a display\n";
        return 1;
    }
    trace::mark(trace::Phase::ToolkitReady);
    GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    bool another_instance = false;
    if (single_instance) {
        // Without a session bus there is nobody to hand over to: start as the first instance.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr) {
            single_instance = false;
        } else {
            another_instance = name_has_owner(bus, shell.config.identity.identifier);
            g_object_unref(bus);
        }
    }
    if (!single_instance) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    shell.app = gtk_application_new(std::string(shell.config.identity.identifier).c_str(), flags);

    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    // Ctrl+Q closes the window as its close button does, so nothing waiting to be written is lost.
    g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                         auto& s = *static_cast<Shell*>(data);
                         if (s.window != nullptr) {
                             shell::close_main_window(s);
                         } else {
                             g_application_quit(G_APPLICATION(s.app));
                         }
                     }),
                     &shell);
    g_action_map_add_action(G_ACTION_MAP(shell.app), G_ACTION(quit));
    g_object_unref(quit);
    const char* quit_keys[] = {"<Control>q", nullptr};
    gtk_application_set_accels_for_action(shell.app, "app.quit", quit_keys);

    if (shell.automation) {
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
    }

    // The page starts loading now, while the application registers on the
    // bus, unless a running instance will take this launch over.
    if (!another_instance) shell::start_page(shell);

    RunState state{shell, links};
    g_signal_connect(shell.app, "command-line", G_CALLBACK(on_command_line), &state);

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(shell.app), nullptr, &error)) {
        // Could not listen for later launches: carry on as an instance of our own.
        g_clear_error(&error);
        g_application_set_flags(G_APPLICATION(shell.app),
                                static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE));
        if (!g_application_register(G_APPLICATION(shell.app), nullptr, &error)) {
            std::cerr << "error while running NOLT browser: " << (error ? error->message : "registration failed")
                      << '\n';
            g_clear_error(&error);
            g_object_unref(shell.app);
            return 1;
        }
    }
    trace::mark(trace::Phase::ApplicationRegistered);
    const bool remote = g_application_get_is_remote(G_APPLICATION(shell.app));
    const int status = g_application_run(G_APPLICATION(shell.app), argc, argv);
    if (remote && status == kLaunchAfterClose) {
        g_object_unref(shell.app);
        return launch_after_close(shell.config.identity.identifier, argv);
    }
    // A closed window ends the loop. Commands still waiting on the network
    // have nowhere to reply to: their transfers are cut off (and any they
    // would start refused), so they end at once and the pool drains in
    // moments instead of after the last time-out. close() returns once the
    // cut-off transfers have handed their continuations to the pool, which
    // is still there to take them.
    http_engine().close();
    shell.window = nullptr;
    shell.view = nullptr;
    g_object_unref(shell.app);
    shell.pool.reset();
    return status;
}

}  // namespace nolt
