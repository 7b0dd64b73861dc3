#pragma once

// The platform's "show this folder" facility. The path travels as one
// argument of an argument vector, never through a shell, so no character
// in it can change what runs.
#include <expected>
#include <functional>
#include <string>

namespace nolt {

// Shows a directory in the system's file manager without waiting for it.
using FolderOpener = std::function<std::expected<void, std::string>(const std::string& dir)>;

// Starts the desktop's opener ("xdg-open"; "open" on macOS) for `dir` and
// returns without waiting for it. Fails with the system's description when
// the opener cannot be started.
std::expected<void, std::string> open_folder_in_file_manager(const std::string& dir);

}  // namespace nolt
