#pragma once

// What a right click offers, apart from WebKit. The engine's menu comes in
// as a list of entries, each an item to keep, an item to drop, or a
// separator; what is left must still read as a menu: no separator at
// either end, none after another.
#include <cstddef>
#include <vector>

namespace nolt::shell {

enum class MenuEntry { Keep, Drop, Separator };

// The positions in `entries` to remove, in ascending order: every Drop, and
// each separator that, once the Drops are gone, would lead, trail or follow
// another separator. An empty answer leaves the menu as it is; when every
// position is removed, no menu is shown.
std::vector<std::size_t> menu_removals(const std::vector<MenuEntry>& entries);

}  // namespace nolt::shell
