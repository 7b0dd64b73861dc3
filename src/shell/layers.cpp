// The window's three layers, bottom to top: the interface view over the
// whole window; the content layer, which places the shown content view at
// the page area; and the overlay mirror, which draws the interface again,
// clipped to the rectangles of its open overlays (suggestions, panels,
// dialogs), so that they appear above the content.
//
// Why a mirror and not a see-through interface over the content: the web
// engine, drawing without a GPU, paints a region that turns transparent
// over what it drew there before, so a page area that showed a page once
// (or a popover that closed) would stay on screen over the content.
//
// Input: GTK picks the widget under the pointer from the top down. The
// mirror takes nothing; the content layer contains only the page area while
// a view is shown and no overlay is open (see interface_takes_point), and
// steps aside as a whole while one is; everything else reaches the
// interface view.
#include <algorithm>

#include "content.h"
#include "shell.h"

struct NoltContentLayer {
    GtkWidget parent_instance;
    nolt::shell::Shell* shell;
};

struct NoltContentLayerClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(NoltContentLayer, nolt_content_layer, GTK_TYPE_WIDGET)

// The layers ask for nothing: the window's size never depends on a page.
static void measure_nothing(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int* min_baseline,
                            int* nat_baseline) {
    *minimum = 0;
    *natural = 0;
    *min_baseline = -1;
    *nat_baseline = -1;
}

static gboolean nolt_content_layer_contains(GtkWidget* widget, double x, double y) {
    const auto* self = reinterpret_cast<NoltContentLayer*>(widget);
    return self->shell != nullptr && !nolt::shell::interface_takes(*self->shell, x, y);
}

static void nolt_content_layer_allocate(GtkWidget* widget, int width, int height, int) {
    const auto* self = reinterpret_cast<NoltContentLayer*>(widget);
    if (self->shell == nullptr) return;
    WebKitWebView* shown = nolt::shell::shown_content_view(*self->shell);
    const graphene_rect_t area = nolt::shell::content_area(*self->shell);
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
         child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_get_visible(child)) continue;
        GtkAllocation place{0, 0, 0, 0};
        if (child == GTK_WIDGET(shown)) {
            const int x = std::clamp(static_cast<int>(area.origin.x), 0, width);
            const int y = std::clamp(static_cast<int>(area.origin.y), 0, height);
            place = GtkAllocation{x, y, std::clamp(static_cast<int>(area.size.width), 0, width - x),
                                  std::clamp(static_cast<int>(area.size.height), 0, height - y)};
        }
        gtk_widget_size_allocate(child, &place, -1);
    }
}

static void nolt_content_layer_dispose(GObject* object) {
    GtkWidget* widget = GTK_WIDGET(object);
    while (GtkWidget* child = gtk_widget_get_first_child(widget)) gtk_widget_unparent(child);
    G_OBJECT_CLASS(nolt_content_layer_parent_class)->dispose(object);
}

static void nolt_content_layer_class_init(NoltContentLayerClass* klass) {
    GTK_WIDGET_CLASS(klass)->measure = measure_nothing;
    GTK_WIDGET_CLASS(klass)->size_allocate = nolt_content_layer_allocate;
    GTK_WIDGET_CLASS(klass)->contains = nolt_content_layer_contains;
    G_OBJECT_CLASS(klass)->dispose = nolt_content_layer_dispose;
}

static void nolt_content_layer_init(NoltContentLayer* self) { self->shell = nullptr; }

struct NoltOverlayMirror {
    GtkWidget parent_instance;
    nolt::shell::Shell* shell;
    GdkPaintable* interface;  // the interface view as drawn, kept up to date by GTK
};

struct NoltOverlayMirrorClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(NoltOverlayMirror, nolt_overlay_mirror, GTK_TYPE_WIDGET)

static void nolt_overlay_mirror_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
    auto* self = reinterpret_cast<NoltOverlayMirror*>(widget);
    if (self->shell == nullptr || self->interface == nullptr || !nolt::shell::content_shown(*self->shell)) return;
    const double width = gtk_widget_get_width(widget);
    const double height = gtk_widget_get_height(widget);
    // The interface's shadow around a popover falls on its own page area,
    // which the content hides: each popover is drawn again inside its
    // rounded box, with a shadow of ours cast on the content around it.
    static const GdkRGBA shadow{0, 0, 0, 0.28F};
    for (const GskRoundedRect& rect : nolt::shell::overlay_rects(*self->shell)) {
        gtk_snapshot_append_outset_shadow(snapshot, &rect, &shadow, 0, 8, 0, 24);
        gtk_snapshot_push_rounded_clip(snapshot, &rect);
        gdk_paintable_snapshot(self->interface, snapshot, width, height);
        gtk_snapshot_pop(snapshot);
    }
}

static void nolt_overlay_mirror_dispose(GObject* object) {
    auto* self = reinterpret_cast<NoltOverlayMirror*>(object);
    if (self->interface != nullptr) {
        g_signal_handlers_disconnect_by_data(self->interface, self);
        g_clear_object(&self->interface);
    }
    G_OBJECT_CLASS(nolt_overlay_mirror_parent_class)->dispose(object);
}

static void nolt_overlay_mirror_class_init(NoltOverlayMirrorClass* klass) {
    GTK_WIDGET_CLASS(klass)->measure = measure_nothing;
    GTK_WIDGET_CLASS(klass)->snapshot = nolt_overlay_mirror_snapshot;
    G_OBJECT_CLASS(klass)->dispose = nolt_overlay_mirror_dispose;
}

static void nolt_overlay_mirror_init(NoltOverlayMirror* self) {
    self->shell = nullptr;
    self->interface = nullptr;
    gtk_widget_set_can_target(GTK_WIDGET(self), FALSE);
    gtk_widget_set_can_focus(GTK_WIDGET(self), FALSE);
}

namespace nolt::shell {

GtkWidget* content_layer_new(Shell& shell) {
    auto* layer = static_cast<NoltContentLayer*>(g_object_new(nolt_content_layer_get_type(), nullptr));
    layer->shell = &shell;
    return GTK_WIDGET(layer);
}

GtkWidget* overlay_mirror_new(Shell& shell, GtkWidget* interface) {
    auto* mirror = static_cast<NoltOverlayMirror*>(g_object_new(nolt_overlay_mirror_get_type(), nullptr));
    mirror->shell = &shell;
    mirror->interface = gtk_widget_paintable_new(interface);
    // Whenever the interface is drawn anew, so are the overlays it mirrors.
    g_signal_connect_swapped(mirror->interface, "invalidate-contents", G_CALLBACK(gtk_widget_queue_draw), mirror);
    return GTK_WIDGET(mirror);
}

}  // namespace nolt::shell
