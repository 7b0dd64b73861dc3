/*
 * Works out in one pass which menu positions must go, holding back each separator that may be
 * needed until a later kept item confirms it.
 */
#include "context_menu.h"

#include <algorithm>

namespace nolt::shell {

std::vector<std::size_t> menu_removals(const std::vector<MenuEntry>& entries) {
    std::vector<std::size_t> removed;
    // A separator waits until the next item kept shows it is needed.
    std::vector<std::size_t> pending_separators;
    bool item_before = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        switch (entries[i]) {
            case MenuEntry::Drop: removed.push_back(i); break;
            case MenuEntry::Separator:
                // Keep, Separator, Drop, Separator, Keep gives {2, 3}: the separator at 1 is
                // already waiting when the one at 3 comes.
                if (!item_before || !pending_separators.empty()) {
                    removed.push_back(i);
                } else {
                    pending_separators.push_back(i);
                }
                break;
            case MenuEntry::Keep:
                pending_separators.clear();
                item_before = true;
                break;
        }
    }
    // What still waits would trail. It can lie before a Drop already listed, hence the sort.
    removed.insert(removed.end(), pending_separators.begin(), pending_separators.end());
    std::ranges::sort(removed);
    return removed;
}

}  // namespace nolt::shell
