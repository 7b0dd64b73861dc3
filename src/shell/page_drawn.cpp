#include "page_drawn.h"

namespace nolt::shell {

namespace {

bool holds_image(GskRenderNode* node) {
    switch (gsk_render_node_get_node_type(node)) {
        case GSK_TEXTURE_NODE:
        case GSK_CAIRO_NODE: return true;
        case GSK_CONTAINER_NODE:
            for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i) {
                if (holds_image(gsk_container_node_get_child(node, i))) return true;
            }
            return false;
        case GSK_TRANSFORM_NODE: return holds_image(gsk_transform_node_get_child(node));
        case GSK_CLIP_NODE: return holds_image(gsk_clip_node_get_child(node));
        case GSK_ROUNDED_CLIP_NODE: return holds_image(gsk_rounded_clip_node_get_child(node));
        case GSK_OPACITY_NODE: return holds_image(gsk_opacity_node_get_child(node));
        case GSK_DEBUG_NODE: return holds_image(gsk_debug_node_get_child(node));
        default: return false;
    }
}

}  // namespace

bool draws_page(GtkWidget* widget) {
    const int width = gtk_widget_get_width(widget);
    const int height = gtk_widget_get_height(widget);
    if (!gtk_widget_get_mapped(widget) || width <= 0 || height <= 0) return false;
    GdkPaintable* paintable = gtk_widget_paintable_new(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    const bool drawn = node != nullptr && holds_image(node);
    if (node != nullptr) gsk_render_node_unref(node);
    return drawn;
}

}  // namespace nolt::shell
