// The toolkit's and web engine's settings for this machine. Each is an
// environment variable, set before GTK starts and only where the user has
// not set it; the programs the browser opens for the user do not inherit it.
#include <string_view>

#include "environment.h"
#include "shell.h"
#include "text.h"

namespace nolt::shell {

namespace {

// Written before any thread starts, read by the log handler afterwards.
bool toolkit_gl_turned_off = false;

struct Variable {
    const char* name;
    const char* value;
};

// Where this GTK takes the switch that keeps it from loading GL.
Variable toolkit_gl_switch() {
    if (gtk_get_major_version() == 4 && gtk_get_minor_version() < 16) return {"GDK_DEBUG", "gl-disable"};
    return {"GDK_DISABLE", "gl"};
}

// The web engine warns that it found GL off in the toolkit; where we turned
// it off ourselves that is the plan, not news.
void log_unless_expected(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
    constexpr std::string_view kGlOff = "Disabled hardware acceleration because GTK failed to initialize GL";
    if (toolkit_gl_turned_off && message != nullptr && std::string_view(message).starts_with(kGlOff)) return;
    g_log_default_handler(domain, level, message, data);
}

}  // namespace

bool has_render_node() {
    GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
    if (dri == nullptr) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dri)) {
        found = g_str_has_prefix(name, "renderD");
        if (found) break;
    }
    g_dir_close(dri);
    return found;
}

void choose_engine_settings(bool has_gpu) {
    // The interface's script is small: JavaScriptCore's JIT tiers would cost
    // the web process about 10 MB and gain nothing visible.
    set_for_this_browser("JSC_useJIT", "false");
    // glibc raises its threshold for serving a block from mmap to the
    // largest block freed so far, and its threshold for giving the top of the
    // heap back to twice that. Once a web process has freed one window-sized
    // paint buffer, the next ones come from its heap and stay there when
    // freed: about 6 MB a page keeps for nothing. A fixed threshold (glibc's
    // own starting value) turns that off; large blocks come and go as maps.
    set_for_this_browser("MALLOC_MMAP_THRESHOLD_", "131072");
    if (has_gpu) return;
    // Without a GPU, GTK's GL renderer runs on the CPU (llvmpipe): it draws
    // each frame slower than cairo and keeps about 70 MB more in this process.
    set_for_this_browser("GSK_RENDERER", "cairo");
    // Drawing with cairo, the window uses no GL, yet GTK loads the GL driver
    // (Mesa, with LLVM) while it opens the display: about 200 ms before the
    // web view can start its process. Without GL in the toolkit the web
    // engine paints the page on the CPU, as llvmpipe would have anyway.
    if (env_text("GSK_RENDERER") != "cairo") return;
    const Variable gl_off = toolkit_gl_switch();
    toolkit_gl_turned_off = set_for_this_browser(gl_off.name, gl_off.value);
    if (toolkit_gl_turned_off) {
        g_log_set_handler(nullptr,
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          log_unless_expected, nullptr);
    }
}

}  // namespace nolt::shell
