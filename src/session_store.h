#pragma once

// The window's tabs as they were, kept in "session.json" beside the name map
// (~/.vorn/browser) so that they come back after a restart:
//
//   {"version": 1, "active": 0, "tabs": [
//     {"title": "Home", "displayUrl": "vorn://home.vorn/", "input": "home",
//      "historyIndex": 0, "history": ["home", {"kind": "content", ...}]}]}
//
// A history entry is an input as it was typed (text) or a page of realm
// content: {"kind": "content", "label", "base", "gateway" (text or null),
// "url", "display", "title"}. The interface decides what goes in; this side
// checks the shape and the bounds and keeps the file.
//
// Protecting what is there:
// - The file is replaced atomically (replace_user_file) under an advisory
//   lock on "session.json.lock", so a crash, even kill -9 in the middle of a
//   write, leaves either the previous session or the new one.
// - A file that is not a session this version reads (not JSON, the wrong
//   shape, out of bounds, another version) is never written over nor
//   silently dropped: loading renames it aside to
//   "session.json.damaged-<UTC time>" and answers no session, naming the
//   file kept. A file that cannot be read at all (not a regular file, no
//   permission) is left where it is and reported.
// - A write that breaks a bound is refused with a sentence saying which;
//   the file on disk then stays as it was.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace nolt {

// The one version of the document this browser writes and reads.
inline constexpr int kSessionVersion = 1;

// Bounds of a session: tabs kept, entries per tab's history, bytes of any
// one text (a title, an address), and bytes of the whole document.
inline constexpr std::size_t kMaxSessionTabs = 32;
inline constexpr std::size_t kMaxSessionEntries = 50;
inline constexpr std::size_t kMaxSessionText = 4096;
inline constexpr std::size_t kMaxSessionBytes = std::size_t{1} << 20;

// How long a load or save waits for another process's use of the file.
inline constexpr std::chrono::milliseconds kSessionLockPatience{2000};

// browser_dir()/session.json.
std::filesystem::path session_file();

// Checks that `document` is a session of kSessionVersion within the bounds.
// Fails with a sentence naming the first thing wrong ("tab 2: history entry
// 4: `url` is longer than 4096 bytes"). Keys it does not know are allowed.
std::expected<void, std::string> check_session(const Json& document);

// What a load found. `session` is the document when the file held a good
// one; `kept_aside` is where a damaged file now is; `problem` says why no
// session came back when a file was there.
struct SessionLoad {
    std::optional<Json> session;
    std::optional<std::filesystem::path> kept_aside;
    std::optional<std::string> problem;
};

// Reads `file`. Missing: nothing at all. Damaged (see above): renamed aside
// with `now` in its name ("-2" and so on added when that name is taken).
// Never fails: every outcome is a SessionLoad.
SessionLoad load_session_file(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

// Checks the JSON text `text` as check_session does, and over
// kMaxSessionBytes, then replaces `file` with it. Creates the folder. Fails
// with the refusal, "<file>: <lock> is locked by another process", or the
// system's description of a file error; the old file then stays.
std::expected<void, std::string> save_session_file(const std::filesystem::path& file, std::string_view text);

// Removes `file` (the user turned restoring off, and `set_restore_tabs`
// false does this at once): no tabs stay on disk.
// A missing file is no failure.
std::expected<void, std::string> forget_session_file(const std::filesystem::path& file);

// The answer of `load_session`, keys in this order: `restore` (the setting),
// `session` (the document or null), `keptAside` (the damaged file's new
// path or null), `problem` (text or null).
Json session_load_to_json(bool restore, const SessionLoad& load);

// The commands. `load_session`: with restoring off in the settings, answers
// no session without reading the file; else loads session_file(). Never
// fails. `save_session`: with restoring off, removes the file instead of
// writing (answers {"saved": false}); else saves (answers {"saved": true})
// or fails as save_session_file does.
Json load_session();
std::expected<Json, std::string> save_session(std::string_view text);

}  // namespace nolt
