/*
 * Keeps a TOML table of realm labels and zoom percentages on disk and answers look-ups from the
 * map read out of it. Reading is lenient: what can't be used becomes a reason in `dropped` and the
 * rest is kept. Storing is strict and refuses a bad label or level before it touches the disk. A
 * change reads the present file under a lock, alters one entry and renders the whole map afresh,
 * so hand-written comments, other tables and dropped entries don't outlive it.
 */
#include "zoom_levels.h"

#include <cstdint>

#include <toml++/toml.h>

#include "files.h"
#include "names.h"
#include "text.h"

namespace nolt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "# NOLT's zoom level of each realm's content, in per cent.\n";

// Takes 64 bits so that a TOML integer is checked before it is narrowed to int: 4294967406 would
// otherwise wrap to 110 and pass.
bool in_range(std::int64_t percent) { return percent >= kMinZoomPercent && percent <= kMaxZoomPercent; }

}  // namespace

fs::path zoom_file() { return browser_dir() / "zoom.toml"; }

ZoomRead parse_zoom_levels(std::string_view document) {
    ZoomRead read;
    if (!is_valid_utf8(document)) {
        read.dropped.push_back("not a zoom file (not UTF-8 text)");
        return read;
    }
    toml::table root;
    try {
        root = toml::parse(document);
    } catch (const toml::parse_error& error) {
        read.dropped.push_back("not a zoom file (" + std::string(error.description()) + ")");
        return read;
    }
    // A document without `zoom`, an empty one included, simply has no levels and gives no reason.
    const toml::node* zoom = root.get("zoom");
    if (zoom == nullptr) return read;
    const toml::table* table = zoom->as_table();
    if (table == nullptr) {
        read.dropped.push_back("`zoom` is not a table");
        return read;
    }
    for (const auto& [key, value] : *table) {
        const std::string label(key.str());
        // Null for anything but a TOML integer: `atlas = 110.0` and `atlas = "110"` are dropped,
        // not converted.
        const auto* number = value.as_integer();
        if (!is_storage_label(label)) {
            read.dropped.push_back("`" + label + "` is not a realm label");
        } else if (number == nullptr || !in_range(number->get())) {
            // An entry at exactly 100 falls through both this branch and the next: it is valid, so
            // it gets no reason, but the map must not hold the default.
            read.dropped.push_back("`" + label + "` is not a zoom from 30 to 300 %");
        } else if (number->get() != kDefaultZoomPercent) {
            read.levels.emplace(label, static_cast<int>(number->get()));
        }
    }
    return read;
}

// An empty map still gives the header and a bare `[zoom]`, which reads back as no levels.
std::string render_zoom_levels(const ZoomLevels& levels) {
    std::string out(kHeader);
    out += "[zoom]\n";
    // Labels are bare TOML keys: a-z, 0-9, '-' and '_' only.
    for (const auto& [label, percent] : levels) out += label + " = " + std::to_string(percent) + "\n";
    return out;
}

int zoom_percent(const ZoomLevels& levels, std::string_view label) {
    const auto it = levels.find(label);
    return it == levels.end() ? kDefaultZoomPercent : it->second;
}

ZoomRead load_zoom_levels(const fs::path& file) {
    auto content = read_whole_file(file, kMaxZoomFileBytes);
    if (!content) {
        ZoomRead none;
        // A missing file is the normal state before the first change, so it is not reported.
        if (content.error().kind != ReadFailure::Missing) {
            none.dropped.push_back("zoom file " + file.string() + " cannot be read (" + content.error().message + ")");
        }
        return none;
    }
    return parse_zoom_levels(*content);
}

std::expected<ZoomLevels, std::string> store_zoom_level(std::string_view label, int percent, const fs::path& file) {
    if (!is_storage_label(label)) return std::unexpected(std::string("not a realm label"));
    if (!in_range(percent)) return std::unexpected(std::string("zoom must be from 30 to 300 %"));
    if (auto made = make_directories(file.parent_path()); !made) return std::unexpected(std::move(made.error()));
    // The lock is a file of its own beside the zoom file ("zoom.toml.lock"), because the zoom file
    // itself gets replaced. `lock` stays in scope until the return, so reading, changing and
    // replacing all happen under it; reading earlier could lose another process's change.
    auto lock = lock_file(fs::path(file) += ".lock", kZoomLockPatience);
    if (!lock) return std::unexpected("zoom file " + file.string() + ": " + lock.error());

    // A file that is there but unreadable is not written over blindly: it
    // may be a folder or someone else's.
    auto content = read_whole_file(file, kMaxZoomFileBytes);
    if (!content && content.error().kind != ReadFailure::Missing) {
        return std::unexpected("zoom file " + file.string() + " cannot be read (" + content.error().message + ")");
    }
    ZoomLevels levels = content ? parse_zoom_levels(*content).levels : ZoomLevels{};
    const bool had = levels.contains(label);
    if (percent == kDefaultZoomPercent) {
        // Forgetting a level when there is no file must not create one. With a file present it is
        // written again even if the label had no entry.
        if (!had && !content) return levels;
        levels.erase(std::string(label));
    } else {
        levels.insert_or_assign(std::string(label), percent);
    }
    if (auto replaced = replace_user_file(file, render_zoom_levels(levels)); !replaced) {
        return std::unexpected(replaced.error());
    }
    return levels;
}

}  // namespace nolt
