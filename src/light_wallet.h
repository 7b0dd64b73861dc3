#pragma once

// Storage of the light wallet's one document. The wallet's logic lives in the
// interface; this side only decides where the file lives, stores the JSON
// text byte for byte and hands it back.
//
// Where: on macOS with iCloud Drive present, "<iCloud Drive>/NOLT"; otherwise
// "<base>/NOLT/light-wallet", base being the per-user data directory
// (macOS: ~/Library/Application Support; elsewhere $XDG_DATA_HOME when set
// and absolute, else ~/.local/share), else the home directory, else ".".
//
// Keeping the key material safe:
// - a save writes a temporary file of its own, "light-wallet.json.tmp-<pid>-<n>",
//   created with mode 0600 from the start (never readable by others, not
//   even for a moment, and 0600 whatever the umask), flushes it to disk and
//   renames it over "light-wallet.json", so a crash leaves either the old or
//   the new document, a failed save changes nothing, and two processes
//   saving at once never touch each other's temporary file. Temporary files
//   left by processes that died mid-save are removed by the next save;
// - revealing the folder never goes through a shell: the portable core only
//   prepares the directory and passes its path to the caller's opener.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "folder_opener.h"
#include "json.h"

namespace nolt {

struct LightWalletInfo {
    std::string platform;      // "macos", "linux", ...
    std::string storage_kind;  // "icloud" or "local"
    std::string storage_label;
    std::string directory;
    std::string file_path;
    bool exists = false;  // the wallet file is a regular file now
    bool icloud = false;
};

// {platform, storageKind, storageLabel, directory, filePath, exists, icloud}
Json to_json(const LightWalletInfo& info);

enum class HostSystem { MacOS, Linux, Windows, Other };

// What the wallet's location depends on, read from the running system by
// current_wallet_host(); tests build their own to place the wallet.
struct WalletHost {
    HostSystem system = HostSystem::Other;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> data_dir;  // per-user application data
};

WalletHost current_wallet_host();

// Where the wallet lives on `host`. Computed anew on every call; creates nothing.
LightWalletInfo wallet_info(const WalletHost& host = current_wallet_host());

// The text of the README.txt a first save puts beside the wallet file.
extern const std::string_view kLightWalletReadme;

// The commands behind the interface's wallet calls. Errors are the texts
// the interface shows: "read wallet: ", "invalid wallet json: ",
// "create dir: ", "write tmp: ", "rename: ", "remove: ", "open folder: ",
// each followed by the underlying description.

// to_json(wallet_info()).
Json light_wallet_info(const WalletHost& host = current_wallet_host());

// The wallet file's whole text as a JSON string, or null when there is no
// wallet file (nothing, or not a regular file, at its path).
std::expected<Json, std::string> light_wallet_load(const WalletHost& host = current_wallet_host());

// Stores `json` unchanged after checking that it is well-formed JSON of any
// kind; answers the wallet info as it is afterwards.
std::expected<Json, std::string> light_wallet_save(std::string_view json,
                                                   const WalletHost& host = current_wallet_host());

// Deletes the wallet file (if any); keeps the folder, README and leftovers.
std::expected<Json, std::string> light_wallet_wipe(const WalletHost& host = current_wallet_host());

// Creates the wallet directory if needed, asks `open_folder` to show it and
// answers its path as a JSON string.
std::expected<Json, std::string> light_wallet_reveal(const FolderOpener& open_folder,
                                                     const WalletHost& host = current_wallet_host());

}  // namespace nolt
