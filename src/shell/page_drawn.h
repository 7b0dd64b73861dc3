#pragma once

// Whether a web view's drawing already holds the page from its web process:
// WebKit draws that page as an image, and nothing (or its background)
// before. The content benchmark asks it of nolt's views and of the bare
// window's alike, so both sides count the same frame. Renders the widget
// once more; main thread only.
#include <gtk/gtk.h>

namespace nolt::shell {

// False for a widget that is not mapped or has no size yet.
bool draws_page(GtkWidget* widget);

}  // namespace nolt::shell
