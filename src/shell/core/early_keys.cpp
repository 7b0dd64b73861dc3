/*
 * Translates keyval names and characters into the key names of web keyboard events, and queues
 * typed keys in order until someone takes them. The queue is governed by holding_, which the
 * methods here only turn off: take does so when it finds nothing queued, hand_over at once. From
 * then on keep answers false and the key is left to its caller.
 */
#include "early_keys.h"

#include <map>
#include <utility>

namespace nolt::shell {

namespace {

// Keys without a character of their own, by keyval name.
const std::map<std::string_view, std::string_view> kNamedKeys{
    {"Return", "Enter"},
    {"KP_Enter", "Enter"},
    {"ISO_Enter", "Enter"},
    {"BackSpace", "Backspace"},
    {"Tab", "Tab"},
    {"ISO_Left_Tab", "Tab"},
    {"Escape", "Escape"},
    {"Delete", "Delete"},
    {"KP_Delete", "Delete"},
    {"Left", "ArrowLeft"},
    {"Right", "ArrowRight"},
    {"Up", "ArrowUp"},
    {"Down", "ArrowDown"},
    {"KP_Left", "ArrowLeft"},
    {"KP_Right", "ArrowRight"},
    {"KP_Up", "ArrowUp"},
    {"KP_Down", "ArrowDown"},
    {"Home", "Home"},
    {"End", "End"},
    {"Page_Up", "PageUp"},
    {"Page_Down", "PageDown"},
    {"Insert", "Insert"},
};

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 becomes 0xC3 0xA9: shifted right by six it is 3, and its low six bits are 0x29.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool is_character(char32_t c) {
    // Control codes, surrogates and values past U+10FFFF are no characters, so utf8 never has to
    // encode them; a key with character 0 falls out here too.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c <= 0x10FFFF;
}

}  // namespace

std::optional<std::string> dom_key(std::string_view keyval_name, char32_t character) {
    if (const auto named = kNamedKeys.find(keyval_name); named != kNamedKeys.end()) return std::string(named->second);
    if (is_character(character)) return utf8(character);
    return std::nullopt;
}

bool EarlyKeys::keep(TypedKey key) {
    if (!holding_) return false;
    keys_.push_back(std::move(key));
    return true;
}

std::vector<TypedKey> EarlyKeys::take() {
    std::vector<TypedKey> keys = std::exchange(keys_, {});
    // Holding ends only on an empty take, so keys typed while a batch is being delivered queue up
    // behind it. The caller has to repeat take until it answers empty.
    if (keys.empty()) holding_ = false;
    return keys;
}

std::vector<TypedKey> EarlyKeys::hand_over() {
    // Gives out the remaining keys and stops holding in one step, with no further empty take
    // needed.
    holding_ = false;
    return std::exchange(keys_, {});
}

}  // namespace nolt::shell
