// What a right click offers in each kind of view. The interface's view
// keeps only what edits or copies: the engine's Back, Reload and the like
// would act on the interface page itself, not on a tab, and reload the
// whole window's interface. A realm's view keeps the engine's menu; the
// items that would open a window say what they do here, open a tab.
#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "content.h"
#include "context_menu.h"
#include "shell.h"

namespace nolt::shell {

namespace {

constexpr std::array kInterfaceActions{
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

const std::array<std::pair<WebKitContextMenuAction, const char*>, 5> kOpensATab{{
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "Open Link in New _Tab"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "Open _Image in New Tab"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "Open _Frame in New Tab"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, "Open _Video in New Tab"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, "Open Audio in New Tab"},
}};

// The label an item that would open a window gets, saying the tab it opens;
// null for any other item.
const char* tab_label_for(WebKitContextMenuAction action) {
    const auto it = std::ranges::find(kOpensATab, action, &std::pair<WebKitContextMenuAction, const char*>::first);
    return it != kOpensATab.end() ? it->second : nullptr;
}

// The items of the last menu asked for, for the tests' `bench.last_menu`.
struct LastMenu {
    int count = 0;  // menus asked for so far
    std::string view;
    std::vector<std::string> items;
    bool shown = false;
    bool open = false;  // shown and not yet dismissed
};
LastMenu last_menu;

std::vector<WebKitContextMenuItem*> items_of(WebKitContextMenu* menu) {
    std::vector<WebKitContextMenuItem*> items;
    for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
        items.push_back(WEBKIT_CONTEXT_MENU_ITEM(it->data));
    }
    return items;
}

// The engine's name of the item's action ("copy", "go-back"), or the label
// given here to an item that opens a tab.
std::string name_of(WebKitContextMenuItem* item) {
    if (webkit_context_menu_item_is_separator(item)) return "-";
    const auto action = webkit_context_menu_item_get_stock_action(item);
    if (const char* renamed = tab_label_for(action)) {
        std::string label = renamed;
        std::erase(label, '_');
        return label;
    }
    auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
    const GEnumValue* value = g_enum_get_value(actions, action);
    std::string name = value != nullptr ? value->value_nick : std::to_string(static_cast<int>(action));
    g_type_class_unref(actions);
    return name;
}

void note_menu(Shell& shell, const char* view, WebKitContextMenu* menu) {
    if (!shell.bench) return;
    const bool shown = webkit_context_menu_get_n_items(menu) > 0;
    last_menu = {last_menu.count + 1, view, {}, shown, shown};
    for (WebKitContextMenuItem* item : items_of(menu)) last_menu.items.push_back(name_of(item));
}

gboolean on_interface_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer data) {
    const std::vector<WebKitContextMenuItem*> items = items_of(menu);
    std::vector<MenuEntry> entries;
    entries.reserve(items.size());
    for (WebKitContextMenuItem* item : items) {
        if (webkit_context_menu_item_is_separator(item)) {
            entries.push_back(MenuEntry::Separator);
        } else {
            const auto action = webkit_context_menu_item_get_stock_action(item);
            const bool kept = std::ranges::find(kInterfaceActions, action) != kInterfaceActions.end();
            entries.push_back(kept ? MenuEntry::Keep : MenuEntry::Drop);
        }
    }
    for (const std::size_t i : menu_removals(entries)) webkit_context_menu_remove(menu, items[i]);
    note_menu(*static_cast<Shell*>(data), "interface", menu);
    // TRUE: no menu at all when nothing is left.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

gboolean on_content_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer data) {
    guint position = 0;
    for (WebKitContextMenuItem* item : items_of(menu)) {
        const auto action = webkit_context_menu_item_get_stock_action(item);
        if (const char* label = tab_label_for(action)) {
            webkit_context_menu_remove(menu, item);
            webkit_context_menu_insert(menu, webkit_context_menu_item_new_from_stock_action_with_label(action, label),
                                       static_cast<gint>(position));
        }
        ++position;
    }
    note_menu(*static_cast<Shell*>(data), "content", menu);
    return FALSE;
}

void on_menu_dismissed(WebKitWebView*, gpointer) { last_menu.open = false; }

}  // namespace

void watch_interface_menu(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_interface_menu), &shell);
    if (shell.bench) g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(on_menu_dismissed), nullptr);
}

void watch_content_menu(Shell& shell, WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(on_content_menu), &shell);
    if (shell.bench) g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(on_menu_dismissed), nullptr);
}

Json last_menu_report() {
    return Json{{"count", last_menu.count},
                {"view", last_menu.view},
                {"items", last_menu.items},
                {"shown", last_menu.shown},
                {"open", last_menu.open}};
}

}  // namespace nolt::shell
