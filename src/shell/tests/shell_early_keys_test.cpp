/*
 * Checks the two halves of handling keys typed early: dom_key turns a toolkit key name and
 * character into the key name a page would see, and EarlyKeys holds typed keys until they are
 * collected. The dom_key cases are a table, while each EarlyKeys test walks a fresh object through
 * a sequence of calls. The order of those calls matters, since keep, take and hand_over share the
 * state that holding reports.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "early_keys.h"

namespace nolt::shell {
namespace {

struct KeyCase {
    const char* name;
    const char* keyval_name;
    // 0 where the key has no character, so the answer can then come only from the key's name.
    char32_t character;
    // Empty for a key that yields no name, such as a modifier pressed alone, F5 or a control
    // character without a known key name.
    std::optional<std::string> key;
};

class DomKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DomKey, NamesTheKeyAsThePageDoes) {
    EXPECT_EQ(dom_key(GetParam().keyval_name, GetParam().character), GetParam().key);
}

// Enter, Backspace, Tab, Escape and Delete carry control characters, so passing the character
// through would give the wrong text: Return with '\r' must become "Enter". Printable keys do give
// their character, in UTF-8 when it is not ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, DomKey,
    ::testing::Values(
        KeyCase{"letter", "l", U'l', "l"}, KeyCase{"capital", "L", U'L', "L"}, KeyCase{"digit", "3", U'3', "3"},
        KeyCase{"space", "space", U' ', " "}, KeyCase{"punctuation", "slash", U'/', "/"},
        KeyCase{"accented", "eacute", U'é', "é"}, KeyCase{"cyrillic", "Cyrillic_a", U'а', "а"},
        KeyCase{"return", "Return", U'\r', "Enter"}, KeyCase{"keypad_enter", "KP_Enter", U'\r', "Enter"},
        KeyCase{"backspace", "BackSpace", U'\b', "Backspace"}, KeyCase{"tab", "Tab", U'\t', "Tab"},
        KeyCase{"shift_tab", "ISO_Left_Tab", 0, "Tab"}, KeyCase{"escape", "Escape", 0x1B, "Escape"},
        KeyCase{"delete", "Delete", 0x7F, "Delete"}, KeyCase{"left", "Left", 0, "ArrowLeft"},
        KeyCase{"page_down", "Page_Down", 0, "PageDown"}, KeyCase{"control_alone", "Control_L", 0, std::nullopt},
        KeyCase{"shift_alone", "Shift_R", 0, std::nullopt}, KeyCase{"function_key", "F5", 0, std::nullopt},
        KeyCase{"unknown_control_character", "", 0x07, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EarlyKeys, KeepsKeysInOrderUntilHandedOver) {
    EarlyKeys keys;
    EXPECT_TRUE(keys.holding());
    EXPECT_TRUE(keys.keep({"l", true}));
    EXPECT_TRUE(keys.keep({"r"}));
    EXPECT_TRUE(keys.keep({"Enter"}));
    const std::vector<TypedKey> expected{{"l", true}, {"r"}, {"Enter"}};
    EXPECT_EQ(keys.hand_over(), expected);
    EXPECT_FALSE(keys.holding());
}

TEST(EarlyKeys, AfterTheHandOverKeysGoOnToThePage) {
    EarlyKeys keys;
    EXPECT_TRUE(keys.keep({"a"}));
    // One hand-over ends the holding even though it returned a key, unlike take, which needs an
    // empty answer to end it.
    EXPECT_EQ(keys.hand_over().size(), 1u);
    EXPECT_FALSE(keys.keep({"b"}));
    EXPECT_TRUE(keys.hand_over().empty());
}

// The interface asks, plays back what it got and asks again: a key typed
// in between waits for the next answer, and only an empty one lets keys
// through to the page.
TEST(EarlyKeys, TakingKeepsHoldingUntilAnAnswerIsEmpty) {
    EarlyKeys keys;
    EXPECT_TRUE(keys.keep({"r"}));
    EXPECT_TRUE(keys.keep({"e"}));
    const std::vector<TypedKey> first{{"r"}, {"e"}};
    EXPECT_EQ(keys.take(), first);
    EXPECT_TRUE(keys.holding());
    EXPECT_TRUE(keys.keep({"s"}));
    const std::vector<TypedKey> second{{"s"}};
    EXPECT_EQ(keys.take(), second);
    // Nothing was typed since the second take, so this answer is empty and is the one that ends
    // the holding.
    EXPECT_TRUE(keys.take().empty());
    EXPECT_FALSE(keys.holding());
    EXPECT_FALSE(keys.keep({"t"}));
}

TEST(EarlyKeys, AHandOverWithNothingTypedIsEmptyAndEndsTheKeeping) {
    EarlyKeys keys;
    EXPECT_TRUE(keys.hand_over().empty());
    EXPECT_FALSE(keys.keep({"x"}));
}

}  // namespace
}  // namespace nolt::shell
