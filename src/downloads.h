#pragma once

// What a download that a realm's page starts is called and how the user is
// asked about it: the file name it gets in the user's download folder, the
// size as people read it, and the prompt's text. Pure rules; the shell
// looks at the folder and passes in what it found.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nolt {

// The longest name, in bytes, that safe_file_name answers: room is left for
// " (999)" and a ".part" within the 255 bytes of common file systems.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
// The name of a download whose own name has nothing left to keep.
inline constexpr std::string_view kFallbackDownloadName = "download";
// The highest number free_download_name tries ("report (999).pdf").
inline constexpr int kMaxDownloadNumber = 999;

// The name a page suggested, made safe to create in a folder: only what
// follows the last "/" or "\" is kept; ill-formed UTF-8 is repaired;
// control characters (C0, DEL, C1) and the marks that reorder text on
// screen (U+202A–U+202E, U+2066–U+2069, U+200E, U+200F) are dropped; white
// space and dots are trimmed at both ends, so no name is hidden, "." or
// "..". A name longer than kMaxDownloadNameBytes loses the end of its stem,
// at a character boundary, and keeps its extension. A name with nothing
// left is kFallbackDownloadName. Never fails.
std::string safe_file_name(std::string_view suggested);

// `name` with " (n)" before its extension: "report (1).pdf", "notes (2)",
// "backup (1).tar.gz" (a ".tar.*" pair counts as one extension).
std::string numbered_file_name(std::string_view name, int n);

// The first of `name`, "name (1)", … "name (kMaxDownloadNumber)" for which
// `taken` answers false. Fails (with a sentence for the user) when every
// one is taken.
std::expected<std::string, std::string> free_download_name(std::string_view name,
                                                           const std::function<bool(const std::string&)>& taken);

// A byte count as people read it, in decimal units with one decimal:
// "1 byte", "512 bytes", "1.2 kB", "1.2 MB", "3.4 GB", "1.0 TB".
std::string size_text(std::uint64_t bytes);

// The question put to the user: "atlas.vorn wants to save report.pdf,
// 1.2 MB"; without a known size, "atlas.vorn wants to save report.pdf".
// `realm` is the realm's address as the user knows it ("atlas.vorn").
std::string download_prompt(std::string_view realm, std::string_view name, std::optional<std::uint64_t> size);

// What the user is told when a page asks for a second download while its
// first is still waiting for an answer: the second is discarded.
std::string download_refused_text(std::string_view realm, std::string_view name);

// The address the user knows a realm by: "atlas" -> "atlas.vorn".
std::string realm_host(std::string_view label);

}  // namespace nolt
