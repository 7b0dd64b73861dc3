#pragma once

// The desktop shell's state and the pieces that share it. One Shell exists
// for the life of the process; every member is touched on the main thread
// only, except where a function says it is safe from any thread.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "content.h"
#include "core/early_keys.h"
#include "core/embedded.h"
#include "core/window_move.h"
#include "json.h"
#include "worker_pool.h"

namespace nolt::shell {

// The app's own origin: the embedded front end is served from it.
inline constexpr std::string_view kAppScheme = "nolt";
inline constexpr std::string_view kAppOrigin = "nolt://localhost";
// The command bridge's fetch form, allowed by "ipc:" in connect-src.
inline constexpr std::string_view kIpcScheme = "ipc";

struct PointerPress {
    GdkDevice* device = nullptr;
    int button = 0;
    double x = 0;  // in the window's surface coordinates
    double y = 0;
    guint32 time = 0;
};

struct Content;  // content.cpp: the content views and their sessions

struct Shell {
    const AppConfig& config;
    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<WorkerPool> pool{};
    std::unique_ptr<CommandHandler> commands{};
    std::vector<std::string> launch_links{};
    PointerPress last_press{};
    // The window's pointer as seen on its way to the page, for the moves the
    // page asks for; its threshold is set from GTK's when the window is made.
    WindowMoveTracker window_move{8};
    // Keys typed before the interface takes them (see input.cpp).
    EarlyKeys early_keys{};
    // The realm content views under the interface (see content.h).
    std::shared_ptr<Content> content{};
    bool closing = false;  // the window is on its way out (see closing.cpp)
    bool automation = false;
    bool bench = false;  // NOLT_BENCH=1: the benchmarks' hooks are on
};

// Runs `task` on the main thread: at once when called there, else queued.
void on_main_thread(std::function<void()> task);

// engine.cpp
// Whether the system offers a GPU for drawing: a DRM render node.
bool has_render_node();

// Sets the toolkit's and web engine's settings for this machine, each only
// where the user has not set it. Call before GTK starts and before any
// thread does. Without a GPU, GTK draws with cairo and loads no GL (unless
// the user picked another renderer), and the web engine's warning that it
// found GL off is not shown.
void choose_engine_settings(bool has_gpu);

// window.cpp
// Creates the web view and starts loading the interface, ahead of the
// window when called before it; the view stays unparented until then.
void start_page(Shell& shell);
// The one window, around the view (started here when it was not already).
void create_main_window(Shell& shell);

// closing.cpp
// Closes the window as the user (or a closing automation session) asked:
// it leaves the screen at once and is destroyed once the interface has
// settled what it does as the window closes (the page's
// `__NOLT__.closing()`: its tabs written), or after a moment and a half when
// it does not answer. Does nothing while a close is under way.
void close_main_window(Shell& shell);
// Routes the window's close requests (its buttons, the system's) there.
void watch_close(Shell& shell);

// context_menus.cpp
// What a right click offers: in the interface's view only the items that
// edit or copy (no menu when none applies); in a realm's view the engine's
// menu, its "in New Window" items named for the tab they open.
void watch_interface_menu(Shell& shell, WebKitWebView* view);
void watch_content_menu(Shell& shell, WebKitWebView* view);
// In bench runs: the last menu asked for, {count (menus so far), view,
// items (action names, "-" for a separator), shown, open (not dismissed
// yet)}.
Json last_menu_report();

// window_buttons.cpp
// The close, minimise and maximise buttons for `shell.window`, placed at the
// configured offset; adds their style to the display.
GtkWidget* window_buttons(Shell& shell);

// navigation_policy.cpp
// Puts every navigation the view's page starts, and every window it tries to
// open, to the navigation policy: allowed, refused, or handed to the system.
// A verdict that cannot be reached refuses.
void apply_navigation_policy(WebKitWebView* view);

// first_paint.cpp
// Watches `shell.view` from its load to its first frames, and marks them on
// the start-up timeline: the first drawn once the load finished (which also
// gives the heap back a moment later), and the first that shows the
// interface. Call once, before the event loop delivers the view's load
// events; the watch lives as long as the view.
void watch_first_paint(Shell& shell);
// The page reports that it has drawn its interface. Does nothing without a
// watch on the view.
void report_interface_shown(Shell& shell);

// page_messages.cpp
// The page's own reports over the bridge ("page:<name>" with an object of
// arguments): its drawn interface, the early keys, and its trace phases
// when page_traces(). Fails for a name not taken in this mode. The bridge
// answers only the app's own page.
std::expected<Json, std::string> take_page_report(Shell& shell, std::string_view name, const Json& args);
// True under NOLT_TRACE=1 or NOLT_BENCH=1, when the page is asked for its
// own start-up phases.
bool page_traces(const Shell& shell);

// input.cpp
// Follows the pointer on its way to `shell.view` (the last press, the moves
// the page asks for) and keeps the keys typed at `shell.window` until the
// page asks for them, or until 5 s after its load finished. Call once, with
// both the window and the view made.
void watch_input(Shell& shell);

// schemes.cpp
void register_schemes(Shell& shell, WebKitWebContext* context);

// bridge.cpp
using EnvelopeReply = std::function<void(std::string envelope)>;
void install_bridge(Shell& shell, WebKitUserContentManager* content);
// Runs one call from the page; `reply` gets {"ok": value} or {"error": text}
// as JSON text, always on the main thread.
void dispatch_call(Shell& shell, std::string_view name, std::string_view args_json, EnvelopeReply reply);
bool is_app_page(const Shell& shell, WebKitWebView* view);
// Calls the function `body` in the view's page with `arguments` (an a{sv};
// a floating reference is taken over) as its named parameters, ignoring its
// result. Unless the caller holds a reference of its own, the arguments and
// whatever they hold are freed before this returns; the call itself runs
// later, in whatever page the view shows then.
void call_page_function(WebKitWebView* view, const char* body, GVariant* arguments);
// Hands the free pages of every malloc arena back to the system `delay_ms`
// from now. Safe from any thread; does nothing where the C library cannot.
void release_memory_after(guint delay_ms);
// Destroy notify for a reply text (a boxed std::string) handed to WebKit.
// Once a large one is freed, free memory goes back to the system shortly
// after. Safe from any thread.
void free_reply_text(gpointer boxed_text);

// events.cpp: safe from any thread.
void emit_event(Shell& shell, std::string event, Json payload);

// ops.cpp
std::expected<Json, std::string> run_shell_op(Shell& shell, std::string_view op, const Json& args);
void bring_window_forward(Shell& shell);
// Maximises the window, or restores it when maximised.
void toggle_maximize(GtkWindow* window);
// Begins the move that `window_move` has just answered Begin for, with its
// press, unless that press's button is no longer down. `time`: the event
// that decided it, or GDK_CURRENT_TIME.
void begin_window_move(Shell& shell, guint32 time);
// Hands a URI to the system's default handler; failures are only logged by GIO.
void launch_default(const char* uri) noexcept;

}  // namespace nolt::shell
