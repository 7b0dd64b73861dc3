// The window's two layers: the content layer, which places the shown
// content view at the page area, and over it the interface view, whose
// input region leaves that area to the content while no interface overlay
// is open. GTK picks the widget under the pointer from the top down, asking
// each whether it contains the point: the interface view answering no is
// what sends a click to the content below.
#include <algorithm>

#include "content.h"
#include "shell.h"

struct NoltInterfaceView {
    WebKitWebView parent_instance;
    nolt::shell::Shell* shell;
};

struct NoltInterfaceViewClass {
    WebKitWebViewClass parent_class;
};

G_DEFINE_TYPE(NoltInterfaceView, nolt_interface_view, WEBKIT_TYPE_WEB_VIEW)

static gboolean nolt_interface_view_contains(GtkWidget* widget, double x, double y) {
    const auto* self = reinterpret_cast<NoltInterfaceView*>(widget);
    if (self->shell != nullptr && !nolt::shell::interface_takes(*self->shell, x, y)) return FALSE;
    return GTK_WIDGET_CLASS(nolt_interface_view_parent_class)->contains(widget, x, y);
}

static void nolt_interface_view_class_init(NoltInterfaceViewClass* klass) {
    GTK_WIDGET_CLASS(klass)->contains = nolt_interface_view_contains;
}

static void nolt_interface_view_init(NoltInterfaceView* self) { self->shell = nullptr; }

struct NoltContentLayer {
    GtkWidget parent_instance;
    nolt::shell::Shell* shell;
};

struct NoltContentLayerClass {
    GtkWidgetClass parent_class;
};

G_DEFINE_TYPE(NoltContentLayer, nolt_content_layer, GTK_TYPE_WIDGET)

// The layer asks for nothing: the window's size never depends on a page.
static void nolt_content_layer_measure(GtkWidget*, GtkOrientation, int, int* minimum, int* natural, int* min_baseline,
                                       int* nat_baseline) {
    *minimum = 0;
    *natural = 0;
    *min_baseline = -1;
    *nat_baseline = -1;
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
    GTK_WIDGET_CLASS(klass)->measure = nolt_content_layer_measure;
    GTK_WIDGET_CLASS(klass)->size_allocate = nolt_content_layer_allocate;
    G_OBJECT_CLASS(klass)->dispose = nolt_content_layer_dispose;
}

static void nolt_content_layer_init(NoltContentLayer* self) { self->shell = nullptr; }

namespace nolt::shell {

GType interface_view_get_type() { return nolt_interface_view_get_type(); }

void interface_view_attach(WebKitWebView* view, Shell& shell) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(view, nolt_interface_view_get_type())) {
        reinterpret_cast<NoltInterfaceView*>(view)->shell = &shell;
    }
}

GtkWidget* content_layer_new(Shell& shell) {
    auto* layer = static_cast<NoltContentLayer*>(g_object_new(nolt_content_layer_get_type(), nullptr));
    layer->shell = &shell;
    return GTK_WIDGET(layer);
}

}  // namespace nolt::shell
