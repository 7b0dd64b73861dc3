/*
 * Keeps the browser's open tabs in a JSON file between runs, and decides what to do when that file
 * is unusable. Saving and loading share one set of checks, check_session, which stops at the first
 * fault and describes it as text. A save checks the text first and only then takes the lock and
 * replaces the file; a load reads the file and renames a damaged one so that its content is kept.
 * load_session and save_session sit on top and follow the restore-tabs setting: when it is off,
 * loading ignores the file and saving deletes it.
 */
#include "session_store.h"

#include <array>
#include <ctime>
#include <utility>

#include "files.h"
#include "names.h"
#include "settings.h"
#include "text.h"

namespace nolt {

namespace {

namespace fs = std::filesystem;

using Check = std::expected<void, std::string>;

std::string too_long(std::string_view key) {
    return "`" + std::string(key) + "` is longer than " + std::to_string(kMaxSessionText) + " bytes";
}

// `object[key]` is text within the bound (or, with `nullable`, null).
Check check_text(const Json& object, std::string_view key, bool nullable = false) {
    const auto found = object.find(key);
    if (found == object.end()) return std::unexpected("`" + std::string(key) + "` is missing");
    if (nullable && found->is_null()) return {};
    if (!found->is_string()) return std::unexpected("`" + std::string(key) + "` is not text");
    if (found->get_ref<const std::string&>().size() > kMaxSessionText) return std::unexpected(too_long(key));
    return {};
}

// An index into a list of `size` items.
Check check_index(const Json& object, std::string_view key, std::size_t size) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::unexpected("`" + std::string(key) + "` is not a whole number");
    }
    // An unsigned number too large for int64 turns negative here and is refused as outside the
    // list: 18446744073709551615 becomes -1. For a list of 3, the values 0 to 2 pass.
    const auto value = found->get<std::int64_t>();
    if (value < 0 || static_cast<std::size_t>(value) >= size) {
        return std::unexpected("`" + std::string(key) + "` is outside its list");
    }
    return {};
}

// A list of 1 to `most` items.
Check check_list(const Json& object, std::string_view key, std::size_t most, std::string_view items) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::unexpected("`" + std::string(key) + "` is not a list");
    if (found->empty()) return std::unexpected("`" + std::string(key) + "` is empty");
    if (found->size() > most) {
        return std::unexpected("`" + std::string(key) + "` holds more than " + std::to_string(most) + " " +
                               std::string(items));
    }
    return {};
}

struct TextField {
    std::string_view key;
    bool nullable;
};
// The texts a content page must carry. Only "gateway" may be null, but its key must still be
// there.
constexpr std::array<TextField, 6> kContentFields{
    {{"label", false}, {"base", false}, {"gateway", true}, {"url", false}, {"display", false}, {"title", false}}};
constexpr std::array<std::string_view, 3> kTabTexts{"title", "displayUrl", "input"};

// A history entry is either a plain string, the input, or an object whose "kind" is "content".
// Keys beyond the listed ones are not looked at.
Check check_entry(const Json& entry) {
    if (entry.is_string()) {
        if (entry.get_ref<const std::string&>().size() > kMaxSessionText) return std::unexpected(too_long("input"));
        return {};
    }
    // The object test must come first because value() throws on other types. A missing "kind"
    // yields null, which is not equal to "content".
    if (!entry.is_object() || entry.value("kind", Json()) != "content") {
        return std::unexpected(std::string("neither an input nor a content page"));
    }
    for (const TextField& field : kContentFields) {
        if (auto ok = check_text(entry, field.key, field.nullable); !ok) return ok;
    }
    return {};
}

Check check_tab(const Json& tab) {
    if (!tab.is_object()) return std::unexpected(std::string("not an object"));
    for (std::string_view key : kTabTexts) {
        if (auto ok = check_text(tab, key); !ok) return ok;
    }
    if (auto ok = check_list(tab, "history", kMaxSessionEntries, "entries"); !ok) return ok;
    const Json& history = tab["history"];
    // Must follow check_list, since the index is measured against the history's actual length.
    if (auto ok = check_index(tab, "historyIndex", history.size()); !ok) return ok;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (auto ok = check_entry(history[i]); !ok) {
            // Positions in messages count from 1, and each level puts its own in front, giving for
            // example "tab 2: history entry 1: `url` is missing".
            return std::unexpected("history entry " + std::to_string(i + 1) + ": " + ok.error());
        }
    }
    return {};
}

// UTC time in a form without colons or spaces, suitable for a file name. A four-digit year gives
// 16 characters, well within the buffer.
std::string utc_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    std::array<char, 32> text{};
    const std::size_t n = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text.data(), n);
}

// Renames a damaged file to the first free "<file>.damaged-<stamp>[-N]".
std::expected<fs::path, std::string> keep_aside(const fs::path& file, std::chrono::system_clock::time_point now) {
    const std::string base = file.string() + ".damaged-" + utc_stamp(now);
    // The first name tried has no suffix, then come "-2" to "-99". After 99 taken names it gives
    // up and the damaged file stays where it is.
    for (int n = 1; n < 100; ++n) {
        const fs::path aside = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code error;
        // symlink_status does not follow links, so a dangling link also counts as taken. The test
        // matters because rename would replace an existing file, losing one kept earlier.
        if (fs::exists(fs::symlink_status(aside, error))) continue;
        fs::rename(file, aside, error);
        if (error) return std::unexpected(error.message());
        return aside;
    }
    return std::unexpected(std::string("too many damaged session files are kept already"));
}

// Appends to the whole name, giving "session.json.lock". The lock is a file of its own because the
// session file itself is renamed and replaced.
fs::path lock_path(const fs::path& file) { return fs::path(file) += ".lock"; }

// The session a document read from disk holds, or why it is none this
// version takes.
std::expected<Json, std::string> read_session(std::string_view text) {
    auto document = parse_json(text);
    if (!document) return std::unexpected("not JSON (" + document.error() + ")");
    if (auto ok = check_session(*document); !ok) return std::unexpected(std::move(ok.error()));
    return std::move(*document);
}

}  // namespace

fs::path session_file() { return browser_dir() / "session.json"; }

Check check_session(const Json& document) {
    if (!document.is_object()) return std::unexpected(std::string("the session is not an object"));
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer()) {
        return std::unexpected(std::string("the session has no version"));
    }
    // Compared before the tabs are looked at, so a session of another version is reported as that
    // and not as malformed. In load_session_file this counts as damage, and the file is moved
    // aside.
    if (version->get<std::int64_t>() != kSessionVersion) {
        return std::unexpected("the session is of version " + version->dump() + "; this browser reads version " +
                               std::to_string(kSessionVersion));
    }
    if (auto ok = check_list(document, "tabs", kMaxSessionTabs, "tabs"); !ok) return ok;
    const Json& tabs = document["tabs"];
    if (auto ok = check_index(document, "active", tabs.size()); !ok) return ok;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (auto ok = check_tab(tabs[i]); !ok)
            return std::unexpected("tab " + std::to_string(i + 1) + ": " + ok.error());
    }
    return {};
}

// Gives one of three results: nothing at all when there is no file, the session alone when it is
// good, or a problem text, with the new path if the file was moved aside.
SessionLoad load_session_file(const fs::path& file, std::chrono::system_clock::time_point now) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) return {};
    std::optional<FileLock> lock;
    // The lock file lives in the same directory, so that must exist first. A lock that cannot be
    // had does not stop the load. One that is taken is held until return, covering both the read
    // and the rename.
    if (fs::is_directory(file.parent_path(), error)) {
        if (auto taken = lock_file(lock_path(file), kSessionLockPatience)) lock.emplace(std::move(*taken));
    }
    auto content = read_whole_file(file, kMaxSessionBytes);
    std::string damage;
    if (!content) {
        // The file can vanish between the existence test and the read; that is treated like having
        // no session.
        if (content.error().kind == ReadFailure::Missing) return {};
        // A file that could not be read may still be good, so it is not moved. Only an oversized
        // file or bad content counts as damage.
        if (content.error().kind != ReadFailure::TooLarge) {
            return {std::nullopt, std::nullopt,
                    "session file " + file.string() + " cannot be read (" + content.error().message +
                        "); it was left as it is"};
        }
        damage = content.error().message;
    } else if (auto session = read_session(*content); !session) {
        damage = session.error();
    } else {
        return {std::move(*session), std::nullopt, std::nullopt};
    }
    auto aside = keep_aside(file, now);
    if (!aside) {
        return {std::nullopt, std::nullopt,
                "session file " + file.string() + " is damaged (" + damage + ") and could not be moved aside (" +
                    aside.error() + ")"};
    }
    return {std::nullopt, *aside,
            "session file " + file.string() + " is damaged (" + damage + "); it was kept as " + aside->string()};
}

Check save_session_file(const fs::path& file, std::string_view text) {
    // The same limit the loader reads with, so a session accepted here is not later refused for
    // its size.
    if (text.size() > kMaxSessionBytes) {
        return std::unexpected("the session is larger than " + std::to_string(kMaxSessionBytes) +
                               " bytes, the most that is kept; it was not saved");
    }
    auto document = parse_json(text);
    if (!document) return std::unexpected("the session is not JSON (" + document.error() + "); it was not saved");
    if (auto ok = check_session(*document); !ok) return std::unexpected(ok.error() + "; it was not saved");
    // The directory must exist before the lock file can be created in it. Both come after the
    // checks, so a refused session changes nothing on disk.
    if (auto made = make_directories(file.parent_path()); !made) return std::unexpected(std::move(made.error()));
    auto lock = lock_file(lock_path(file), kSessionLockPatience);
    // Unlike loading, saving gives up without the lock.
    if (!lock) return std::unexpected("session file " + file.string() + ": " + lock.error());
    // Writes the caller's text as given, not a re-encoding of the parsed document.
    return replace_user_file(file, text);
}

Check forget_session_file(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
    // A file that is already gone counts as success.
    if (error && error != std::errc::no_such_file_or_directory) return std::unexpected(error.message());
    return {};
}

Json session_load_to_json(bool restore, const SessionLoad& load) {
    Json out = Json::object();
    out["restore"] = restore;
    out["session"] = or_null(load.session);
    // Paths and system messages can hold bytes that are not UTF-8, and the JSON library throws on
    // those when writing text, so they are converted first.
    out["keptAside"] = load.kept_aside ? Json(to_valid_utf8(load.kept_aside->string())) : Json(nullptr);
    out["problem"] = load.problem ? Json(to_valid_utf8(*load.problem)) : Json(nullptr);
    return out;
}

Json load_session() {
    const bool restore = read_settings().settings.restore_tabs;
    // With restoring off the file is neither read nor moved aside, even if it is damaged.
    if (!restore) return session_load_to_json(false, {});
    return session_load_to_json(true, load_session_file(session_file(), std::chrono::system_clock::now()));
}

std::expected<Json, std::string> save_session(std::string_view text) {
    const fs::path file = session_file();
    // The setting is read on every save, so turning it off removes the stored session at the next
    // one. The text is not checked in that case, and "saved": false is a normal result rather than
    // an error.
    if (!read_settings().settings.restore_tabs) {
        if (auto gone = forget_session_file(file); !gone) return std::unexpected(std::move(gone.error()));
        return Json{{"saved", false}};
    }
    if (auto saved = save_session_file(file, text); !saved) return std::unexpected(std::move(saved.error()));
    return Json{{"saved", true}};
}

}  // namespace nolt
