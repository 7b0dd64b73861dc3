/*
 * Checks menu_removals against a table of menus, each row giving the entries and the removals
 * expected for them. The rows go from an empty menu through dropped entries to separators that end
 * up at an edge or beside another separator. Each row runs as a test of its own, named by its
 * first field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_menu.h"

namespace nolt::shell {
namespace {

constexpr MenuEntry K = MenuEntry::Keep;
constexpr MenuEntry D = MenuEntry::Drop;
constexpr MenuEntry S = MenuEntry::Separator;

struct MenuCase {
    const char* name;
    std::vector<MenuEntry> entries;
    // Positions in entries as given, not shifted by earlier removals. For {K, S, D, S, K} they are
    // {2, 3}: dropping entry 2 makes the separators at 1 and 3 meet, and the first one stays.
    std::vector<std::size_t> removed;
};

class ContextMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenu, RemovesDropsAndTheSeparatorsTheyStrand) {
    EXPECT_EQ(menu_removals(GetParam().entries), GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Table, ContextMenu,
                         testing::Values(MenuCase{"empty", {}, {}}, MenuCase{"all_kept", {K, S, K}, {}},
                                         // The engine's menu on a page: Back, Forward, Stop, Reload.
                                         MenuCase{"all_dropped", {D, D, D, D}, {0, 1, 2, 3}},
                                         MenuCase{"navigation_then_editing", {D, D, S, K, K}, {0, 1, 2}},
                                         MenuCase{"editing_then_navigation", {K, K, S, D, D}, {2, 3, 4}},
                                         MenuCase{"separators_that_meet", {K, S, D, S, K}, {2, 3}},
                                         MenuCase{"leading_and_trailing_separators", {S, K, S}, {0, 2}},
                                         MenuCase{"only_separators", {S, S}, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nolt::shell
