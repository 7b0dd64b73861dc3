#pragma once

// The zoom level of each realm's content, remembered across tabs and runs
// in ~/.vorn/browser/zoom.toml:
//
//     # NOLT's zoom level of each realm's content, in per cent.
//     [zoom]
//     atlas = 110
//
// Only levels other than 100 % are kept. The file is a convenience: an
// entry that cannot be read (a label that is no realm label, a value that is
// not a whole number from kMinZoomPercent to kMaxZoomPercent) is dropped with
// its reason and the others are kept; a file that is no TOML at all reads as
// no levels, and the next change writes a fresh one over it.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace nolt {

inline constexpr int kMinZoomPercent = 30;
inline constexpr int kMaxZoomPercent = 300;
inline constexpr int kDefaultZoomPercent = 100;
// A zoom file is a few lines; anything longer is not ours.
inline constexpr std::size_t kMaxZoomFileBytes = 64 * 1024;
inline constexpr std::chrono::milliseconds kZoomLockPatience{2000};

// Realm label -> zoom in per cent (never kDefaultZoomPercent), in byte order.
using ZoomLevels = std::map<std::string, int, std::less<>>;

struct ZoomRead {
    ZoomLevels levels;
    // Why entries, or the whole file, were not read ("`atlas` is not ...").
    std::vector<std::string> dropped;
};

// browser_dir()/zoom.toml.
std::filesystem::path zoom_file();

// Reads a zoom document; never fails (see above).
ZoomRead parse_zoom_levels(std::string_view document);

// The document for `levels`, which parse_zoom_levels reads back as they are.
std::string render_zoom_levels(const ZoomLevels& levels);

// The level of `label`: kDefaultZoomPercent when none is kept.
int zoom_percent(const ZoomLevels& levels, std::string_view label);

// The levels in `file`: a missing file has none; one that cannot be read
// (a directory, too large, no permission) has none, and says why.
ZoomRead load_zoom_levels(const std::filesystem::path& file = zoom_file());

// Keeps `percent` as the level of `label` (kDefaultZoomPercent forgets it),
// under the file's lock, replacing the file in one step; answers the levels
// after the change. Fails, writing nothing, for a label that is no realm
// label ("not a realm label"), a level out of range ("zoom must be from 30
// to 300 %"), a file that exists but cannot be read, or with the system's
// reason when the folder, the lock or the write fails.
std::expected<ZoomLevels, std::string> store_zoom_level(std::string_view label, int percent,
                                                        const std::filesystem::path& file = zoom_file());

}  // namespace nolt
