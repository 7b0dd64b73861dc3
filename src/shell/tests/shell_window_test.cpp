// The main window's own widgets. Needs a display: the app tier runs it
// under Xvfb; without one it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell.h"

namespace nolt::shell {
namespace {

GtkWidget* find_named(GtkWidget* root, const char* name) {
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = find_named(child, name)) return found;
    }
    return nullptr;
}

// Runs the main loop until `done` holds, waking at least every 10 ms; gives
// up after about 20 s so a missing reaction fails instead of hanging.
void iterate_until(const std::function<bool()>& done) {
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    for (int i = 0; i < 2000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
}

// One window for the suite: the webview's schemes can be registered only
// once per process. The close test runs last.
class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!gtk_init_check()) return;
        shell_ = new Shell{app_config()};
        shell_->app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
        g_application_register(G_APPLICATION(shell_->app), nullptr, nullptr);
        create_main_window(*shell_);
        // The window is shown with its buttons; they are laid out on its
        // first frames.
        iterate_until([] {
            if (shell_->view == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(shell_->view)) ||
                gtk_widget_get_width(GTK_WIDGET(shell_->view)) != shell_->config.window.width) {
                return false;
            }
            GtkWidget* box = find_named(GTK_WIDGET(shell_->window), "nolt-window-buttons");
            return box != nullptr && gtk_widget_get_mapped(box) && gtk_widget_get_width(box) > 0;
        });
    }
    void SetUp() override {
        if (shell_ == nullptr) GTEST_SKIP() << "no display";
        if (shell_->window == nullptr) GTEST_SKIP() << "window already closed";
    }

    static std::vector<GtkWidget*> buttons() {
        std::vector<GtkWidget*> found;
        GtkWidget* box = find_named(GTK_WIDGET(shell_->window), "nolt-window-buttons");
        if (box == nullptr) return found;
        for (GtkWidget* b = gtk_widget_get_first_child(box); b; b = gtk_widget_get_next_sibling(b)) found.push_back(b);
        return found;
    }

    static inline Shell* shell_ = nullptr;
};

TEST_F(MainWindow, HasTheConfiguredTitleAndInnerSize) {
    EXPECT_STREQ(gtk_window_get_title(shell_->window), "NOLT");
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(shell_->view)), 1180);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(shell_->view)), 780);
}

TEST_F(MainWindow, ButtonsSitInTheReservedTopLeftCorner) {
    const auto all = buttons();
    ASSERT_EQ(all.size(), 3u);
    const char* labels[] = {"Close", "Minimise", "Maximise"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_STREQ(gtk_widget_get_tooltip_text(all[i]), labels[i]);
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(all[i], GTK_WIDGET(shell_->view), &bounds));
        EXPECT_GE(bounds.origin.x, 14.0f);
        EXPECT_GE(bounds.origin.y, 12.0f);
        // Everything within the 78 px the interface keeps free.
        EXPECT_LE(bounds.origin.x + bounds.size.width, 78.0f) << labels[i];
        EXPECT_LE(bounds.origin.y + bounds.size.height, 36.0f) << labels[i];
    }
    graphene_rect_t first;
    ASSERT_TRUE(gtk_widget_compute_bounds(all[0], GTK_WIDGET(shell_->view), &first));
    EXPECT_EQ(first.origin.x, 14.0f);
    EXPECT_EQ(first.origin.y, 12.0f);
}

TEST_F(MainWindow, MinimumSizeIsEnforced) {
    gtk_window_set_default_size(shell_->window, 100, 100);
    iterate_until([&] { return gtk_widget_get_width(GTK_WIDGET(shell_->view)) != 1180; });
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(shell_->view)), 720);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(shell_->view)), 480);
    gtk_window_set_default_size(shell_->window, 1180, 780);
}

// These need a window manager to carry out the requests; the app tier runs
// one and says so with NOLT_TEST_WM=1.
bool have_window_manager() { return g_strcmp0(g_getenv("NOLT_TEST_WM"), "1") == 0; }

bool is_minimized(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

TEST_F(MainWindow, MaximiseButtonTogglesMaximised) {
    if (!have_window_manager()) GTEST_SKIP() << "no window manager";
    const auto all = buttons();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_FALSE(gtk_window_is_maximized(shell_->window));
    g_signal_emit_by_name(all[2], "clicked");
    iterate_until([&] { return gtk_window_is_maximized(shell_->window); });
    EXPECT_TRUE(gtk_window_is_maximized(shell_->window));
    g_signal_emit_by_name(all[2], "clicked");
    iterate_until([&] { return !gtk_window_is_maximized(shell_->window); });
    EXPECT_FALSE(gtk_window_is_maximized(shell_->window));
}

TEST_F(MainWindow, MinimiseButtonMinimisesAndADeepLinkBringsTheWindowBack) {
    if (!have_window_manager()) GTEST_SKIP() << "no window manager";
    const auto all = buttons();
    ASSERT_EQ(all.size(), 3u);
    g_signal_emit_by_name(all[1], "clicked");
    iterate_until([&] { return is_minimized(shell_->window); });
    ASSERT_TRUE(is_minimized(shell_->window));
    bring_window_forward(*shell_);
    iterate_until([&] { return !is_minimized(shell_->window); });
    EXPECT_FALSE(is_minimized(shell_->window));
}

TEST_F(MainWindow, CloseButtonClosesTheWindow) {
    const auto all = buttons();
    ASSERT_EQ(all.size(), 3u);
    g_signal_emit_by_name(all[0], "clicked");
    iterate_until([&] { return shell_->window == nullptr; });
    EXPECT_EQ(shell_->window, nullptr);
    EXPECT_EQ(shell_->view, nullptr);
}

}  // namespace
}  // namespace nolt::shell
