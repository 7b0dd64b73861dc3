// The toolkit and web engine settings chosen for the machine, each case in
// a process of its own (the settings are environment variables read once,
// when GTK starts). Needs a display: the app tier runs it under Xvfb;
// without one it is skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "environment.h"
#include "shell.h"
#include "text.h"

namespace nolt::shell {
namespace {

// What a started toolkit and web view showed, as exit-status bits of the
// process that started them.
enum Seen : int {
    kGlAvailable = 1,
    kDrawsWithCairo = 2,
    kGlOffWarningShown = 4,
    kPassedOnToPrograms = 8,
    kNoDisplay = 64,
    kCaseFailed = 128,
};

// Each case starts without these: the variables choose_engine_settings may
// set, and the test tiers' switch that keeps the web engine off GL (and from
// checking the toolkit's).
const char* const kUnsetVariables[] = {"GSK_RENDERER",
                                       "GDK_DEBUG",
                                       "GDK_DISABLE",
                                       "JSC_useJIT",
                                       "MALLOC_MMAP_THRESHOLD_",
                                       "WEBKIT_DISABLE_COMPOSITING_MODE"};

struct EngineCase {
    const char* name;
    bool has_gpu;
    std::vector<std::pair<const char*, const char*>> user_set;
    bool gl_available;
    bool draws_with_cairo;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

// Whether any variable set for this browser reaches the programs it opens.
bool passed_on_to_programs() {
    const std::vector<char*> opened = environment_for_opened_programs(environ);
    for (char* const* entry = opened.data(); *entry != nullptr; ++entry) {
        for (const std::string& name : variables_set_for_this_browser()) {
            if (std::string_view(*entry).starts_with(name + "=")) return true;
        }
    }
    return false;
}

// In the forked child: choose, start GTK and a web view, report what showed.
[[noreturn]] void run_case(const EngineCase& c, const std::string& stderr_path) {
    for (const char* name : kUnsetVariables) g_unsetenv(name);
    for (const auto& [name, value] : c.user_set) g_setenv(name, value, TRUE);
    std::FILE* err = std::freopen(stderr_path.c_str(), "w", stderr);
    if (err == nullptr) _exit(kCaseFailed);
    choose_engine_settings(c.has_gpu);
    if (!gtk_init_check()) _exit(kNoDisplay);
    int seen = 0;
    GError* error = nullptr;
    if (gdk_display_prepare_gl(gdk_display_get_default(), &error)) seen |= kGlAvailable;
    g_clear_error(&error);
    if (env_text("GSK_RENDERER") == "cairo") seen |= kDrawsWithCairo;
    if (passed_on_to_programs()) seen |= kPassedOnToPrograms;
    // The web engine checks the toolkit's GL as its first view is shown.
    GtkWidget* view = webkit_web_view_new();
    GtkWidget* window = gtk_window_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    gtk_window_present(GTK_WINDOW(window));
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                     }),
                     &loaded);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>engine</p>", nullptr);
    const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
    while (!loaded && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, TRUE);
    if (!loaded) _exit(kCaseFailed);
    std::fflush(stderr);
    std::ifstream written(stderr_path);
    std::stringstream text;
    text << written.rdbuf();
    if (text.str().find("Disabled hardware acceleration because GTK failed to initialize GL") != std::string::npos)
        seen |= kGlOffWarningShown;
    _exit(seen);
}

class EngineSettings : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineSettings, ForTheMachine) {
    const EngineCase& c = GetParam();
    char path[] = "/tmp/nolt-engine-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_case(c, path);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::remove(path);
    ASSERT_TRUE(WIFEXITED(status)) << "the case's process died";
    const int seen = WEXITSTATUS(status);
    if (seen == kNoDisplay) GTEST_SKIP() << "no display";
    ASSERT_EQ(seen & kCaseFailed, 0) << "the case could not capture its output or load its page";
    EXPECT_EQ((seen & kGlAvailable) != 0, c.gl_available);
    EXPECT_EQ((seen & kDrawsWithCairo) != 0, c.draws_with_cairo);
    EXPECT_EQ(seen & kGlOffWarningShown, 0) << "the web engine's warning about GL being off was shown";
    EXPECT_EQ(seen & kPassedOnToPrograms, 0) << "a variable set for the browser reaches the programs it opens";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineSettings,
    ::testing::Values(
        EngineCase{"no_gpu", false, {}, false, true},
        EngineCase{"no_gpu_user_picked_gl_drawing", false, {{"GSK_RENDERER", "ngl"}}, true, false},
        EngineCase{
            "no_gpu_user_set_the_toolkits_switches", false, {{"GDK_DEBUG", ""}, {"GDK_DISABLE", ""}}, true, true},
        EngineCase{"gpu", true, {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nolt::shell
