#pragma once

// The local name map: the user's own labels, each pointing to an origin
// text, kept in "names.toml" under ~/.vorn/browser as
//
//   [names]
//   garage = "node-7"
//   "my shop" = "vorn://shop.vorn/"
//
// The file is read afresh on every call; nothing is cached.
//
// Protecting what is already there:
// - A names file that exists but cannot be read, is not a regular file (a
//   FIFO, a device, a directory), is larger than kMaxNamesFileBytes, is not
//   UTF-8, is not valid TOML, has a `names` key that is not a table, or holds
//   an origin that is not a string, reads as the empty map for navigation.
//   Reading never blocks on such a file and never reads past the limit. `set_name` refuses
//   to write over such a file: it fails with a text naming the file and the
//   reason, and leaves the file exactly as it is, so entries the user can
//   still repair by hand are never replaced by a map that lost them.
// - The file is replaced atomically: the new document goes into a fresh
//   temporary file beside it, is flushed to disk and renamed over the old
//   one, so a crash or a full disk never leaves a half-written map.
//   Temporary files left by a process killed mid-write are removed by the
//   next change.
// - Each change is one read-modify-write under an advisory lock on
//   "names.toml.lock" beside the file, so changes made at the same time by
//   several processes (two nolt-cli runs, nolt-cli beside the window) all
//   land. A change waits for the lock at most as long as its caller allows
//   (kNamesLockPatience unless told otherwise), then fails with a text
//   saying the file "is locked by another process". Reading takes no lock:
//   the file is only ever replaced whole.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "json.h"

namespace nolt {

// The largest names file that is read: 1 MiB. An entry takes some 20 to
// 100 bytes, so this holds ten thousand names and more, far beyond any list
// kept by hand, while parsing the whole file stays near a tenth of a second
// (the synchronous status command reads it on the window's main thread).
// A change that would write a larger file is refused.
inline constexpr std::size_t kMaxNamesFileBytes = std::size_t{1} << 20;

// How long a change waits for another process's change of the same file
// when its caller says nothing: long enough for any real write, short
// enough that a stopped holder (a nolt-cli suspended in a terminal) fails
// the change instead of hanging it.
inline constexpr std::chrono::milliseconds kNamesLockPatience{5000};

// Label (trimmed, ASCII lower-case) -> origin, in ascending byte order.
using NameMap = std::map<std::string, std::string>;

// $HOME/.vorn/browser; ./.vorn/browser when no home directory is known.
std::filesystem::path browser_dir();

// browser_dir()/names.toml.
std::filesystem::path names_file();

// Reads a names document. Fails with the reason when it is not valid TOML,
// `names` is not a table or an origin is not a string. A document without
// `names` is an empty map; keys other than `names` are ignored.
std::expected<NameMap, std::string> parse_names(std::string_view document);

// The TOML document `set_name` writes for `names`.
std::string format_names(const NameMap& names);

// The current map; empty when the file is missing or unusable. Creates nothing.
NameMap load_names();

// Adds or replaces one entry and writes the map back. The label is trimmed
// of Unicode white space and lower-cased (ASCII only); a blank label fails
// with "empty label". The origin is trimmed and may be empty. Other failures
// are the system's description of the error, the refusal described above,
// "<file>: <lock file> is locked by another process" when the lock is not
// had within `lock_patience`, or a refusal when the map would no longer fit
// in kMaxNamesFileBytes.
std::expected<NameMap, std::string> set_name(std::string_view label, std::string_view origin,
                                             std::chrono::milliseconds lock_patience = kNamesLockPatience);

// Removes the entry of `label`, trimmed and lower-cased as by `set_name`,
// and writes the map back; answers the map after the change. A label that
// is not in the map is no error: the map comes back unchanged and nothing
// is written. Fails like `set_name`: "empty label" for a blank label, the
// refusal above for a file that cannot be read, the locked text after
// `lock_patience`, the system's description of the error otherwise.
std::expected<NameMap, std::string> remove_name(std::string_view label,
                                                std::chrono::milliseconds lock_patience = kNamesLockPatience);

// [[label, origin], ...] in map order.
Json names_to_json(const NameMap& names);

}  // namespace nolt
