// The window's own close, minimise and maximise buttons: small native
// circles floating over the page's reserved top-left corner, as the window
// has no system title bar.
#include "shell.h"

namespace nolt::shell {

namespace {

// The selectors use the class set on the box, so the two change together. The backdrop rule has
// the same specificity as the three colour rules and greys an unfocused window's buttons only
// because it comes last. Hover is tested on the box, so pointing at one button darkens all three.
constexpr const char* kButtonCss = R"css(
.nolt-window-buttons button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border-radius: 50%; border: none; box-shadow: none; background-image: none;
}
.nolt-window-buttons:hover button { filter: brightness(0.85); }
.nolt-window-buttons button.close { background-color: #ff5f57; }
.nolt-window-buttons button.minimize { background-color: #febc2e; }
.nolt-window-buttons button.maximize { background-color: #28c840; }
.nolt-window-buttons button:backdrop { background-color: #c8c8cc; }
)css";

// Plain coloured circles: no icon, so no SVG renderer is loaded for them.
GtkWidget* window_button(const char* css_class, const char* label, GCallback on_click, GtkWindow* window) {
    GtkWidget* button = gtk_button_new();
    gtk_widget_add_css_class(button, css_class);
    gtk_widget_set_tooltip_text(button, label);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
    // Keeps keyboard focus from moving to the button when it is clicked.
    gtk_widget_set_focusable(button, FALSE);
    gtk_widget_set_size_request(button, 12, 12);
    // Swapped, so the window arrives as the first argument and functions such as gtk_window_close
    // serve as handlers directly. No reference is taken on the window.
    g_signal_connect_swapped(button, "clicked", on_click, window);
    return button;
}

}  // namespace

// Needs shell.window set beforehand, since its value is bound into the click handlers here.
GtkWidget* window_buttons(Shell& shell) {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kButtonCss, -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The display holds its own reference to the provider, so the styles outlast this one.
    g_object_unref(css);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_name(box, "nolt-window-buttons");
    gtk_widget_add_css_class(box, "nolt-window-buttons");
    // With the default fill alignment the box would stretch over the space it is given instead of
    // keeping its natural size.
    gtk_widget_set_halign(box, GTK_ALIGN_START);
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_margin_start(box, shell.config.window.buttons_x);
    gtk_widget_set_margin_top(box, shell.config.window.buttons_y);
    gtk_box_append(GTK_BOX(box), window_button("close", "Close", G_CALLBACK(gtk_window_close), shell.window));
    gtk_box_append(GTK_BOX(box), window_button("minimize", "Minimise", G_CALLBACK(gtk_window_minimize), shell.window));
    gtk_box_append(GTK_BOX(box), window_button("maximize", "Maximise", G_CALLBACK(toggle_maximize), shell.window));
    return box;
}

}  // namespace nolt::shell
