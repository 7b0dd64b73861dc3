#pragma once

// Keys typed before the interface can take them. From the moment the window
// shows, the page may still be starting (no web process yet, or a document
// whose interface has not mounted): a key sent to it then is lost, or lands
// in whatever field appears first. The window keeps such keys instead, in
// order, and hands them to the interface when it asks, until it asks and
// there are none; from then on keys go to the page as usual. Pure: the
// window feeds it and applies its answers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolt::shell {

// A key press as the page's keyboard events name it.
struct TypedKey {
    std::string key;  // the DOM `key`: "a", "L", "Enter", "Backspace", "ArrowLeft"…
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const TypedKey&) const = default;
};

// The DOM `key` of a key with this keyval name and character (0 when it has
// none); nothing for a modifier key or one the interface has no use for.
std::optional<std::string> dom_key(std::string_view keyval_name, char32_t character);

class EarlyKeys {
public:
    bool holding() const { return holding_; }
    // While holding: keeps the key and answers true (the caller stops it from
    // reaching the page). Otherwise false, and the key goes on.
    bool keep(TypedKey key);
    // Hands over the keys kept so far, oldest first. The holding goes on
    // while there were any: the interface plays them back and asks again,
    // so a key typed meanwhile waits its turn instead of reaching a page
    // that is still placing the ones before it. The first empty answer ends
    // the holding.
    std::vector<TypedKey> take();
    // Ends the holding and hands over the keys kept, oldest first. Later
    // calls hand over nothing.
    std::vector<TypedKey> hand_over();

private:
    bool holding_ = true;
    std::vector<TypedKey> keys_;
};

}  // namespace nolt::shell
