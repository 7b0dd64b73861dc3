/*
 * Keeps one wallet document in a folder chosen from the host's description, and offers to load,
 * save, wipe or reveal it. Each operation first calls wallet_info(), which works out the folder
 * and looks at the disk anew, so nothing is cached between calls. Failures come back as text that
 * begins with the step that failed, such as "create dir: ".
 */
#include "light_wallet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files.h"
#include "text.h"

namespace nolt {

namespace fs = std::filesystem;

const std::string_view kLightWalletReadme =
    "NOLT light wallet\n"
    "Keys and vorn0 address for the disposable browser wallet.\n"
    "On Mac: this folder is under iCloud Drive when available.\n"
    "On Linux/Windows: this is the local wallet directory \u2014 do not share light-wallet.json.\n"
    "Lose this file + passkey = lose light-wallet VORN.\n";

namespace {

constexpr std::string_view kWalletFile = "light-wallet.json";
constexpr std::string_view kReadmeFile = "README.txt";

// Owner read and write only: the document carries the wrapped wallet key.
constexpr mode_t kWalletMode = 0600;

std::string_view platform_name(HostSystem system) {
    switch (system) {
        case HostSystem::MacOS: return "macos";
        case HostSystem::Linux: return "linux";
        case HostSystem::Windows: return "windows";
        // Leaves the switch for the names chosen at compile time below, so the result for Other
        // depends on the system the program was built for.
        case HostSystem::Other: break;
    }
#if defined(__FreeBSD__)
    return "freebsd";
#elif defined(__OpenBSD__)
    return "openbsd";
#elif defined(__NetBSD__)
    return "netbsd";
#else
    return "unknown";
#endif
}

std::optional<fs::path> icloud_drive(const WalletHost& host) {
    if (host.system != HostSystem::MacOS || !host.home) return std::nullopt;
    const fs::path drive = *host.home / "Library" / "Mobile Documents" / "com~apple~CloudDocs";
    std::error_code error;
    // The error_code form returns false instead of throwing, so a drive that cannot be examined
    // counts as absent and wallet_info() falls back to the local folder.
    if (!fs::is_directory(drive, error)) return std::nullopt;
    return drive;
}

bool is_wallet_file(const fs::path& path) {
    std::error_code error;
    // A folder or a dangling link with the wallet's name counts as no wallet; a link that leads to
    // a regular file counts as one.
    return fs::is_regular_file(path, error);
}

// The README is a courtesy: it is written once, with whatever is in the
// way left alone, and a failure never stops the save.
void write_readme_once(const fs::path& dir) {
    const fs::path readme = dir / kReadmeFile;
    std::error_code error;
    // symlink_status() does not follow links, so even a dangling link here counts as something in
    // the way and is left alone.
    if (fs::exists(fs::symlink_status(readme, error))) return;
    // O_EXCL settles the race between two saves that both found no README: one creates it, and the
    // other's open fails and returns without touching it.
    const int fd = ::open(readme.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::string_view rest = kLightWalletReadme;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // write() may take fewer bytes than offered, so the loop goes on with the rest. An
        // interrupted call is repeated; any other failure ends the attempt quietly.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

}  // namespace

Json to_json(const LightWalletInfo& info) {
    Json out = Json::object();
    out["platform"] = info.platform;
    out["storageKind"] = info.storage_kind;
    out["storageLabel"] = info.storage_label;
    out["directory"] = info.directory;
    out["filePath"] = info.file_path;
    out["exists"] = info.exists;
    out["icloud"] = info.icloud;
    return out;
}

WalletHost current_wallet_host() {
    WalletHost host;
    host.home = home_directory();
#if defined(__APPLE__)
    host.system = HostSystem::MacOS;
    if (host.home) host.data_dir = *host.home / "Library" / "Application Support";
#else
#if defined(__linux__)
    host.system = HostSystem::Linux;
#endif
    // The XDG rule: a relative XDG_DATA_HOME is to be ignored.
    const auto xdg = env_text("XDG_DATA_HOME");
    // An unset or relative value falls through to the home directory. Without a home either,
    // data_dir stays unset and wallet_info() picks the base.
    if (xdg && fs::path(*xdg).is_absolute()) {
        host.data_dir = fs::path(*xdg);
    } else if (host.home) {
        host.data_dir = *host.home / ".local" / "share";
    }
#endif
    return host;
}

LightWalletInfo wallet_info(const WalletHost& host) {
    LightWalletInfo info;
    info.platform = std::string(platform_name(host.system));
    fs::path dir;
    if (const auto drive = icloud_drive(host)) {
        dir = *drive / "NOLT";
        info.storage_kind = "icloud";
        info.storage_label = "iCloud Drive / NOLT";
        info.icloud = true;
    } else {
        // Falls back from the data directory to the home directory and then to the working
        // directory. A data_dir of /home/u/.local/share gives
        // /home/u/.local/share/NOLT/light-wallet, whereas the iCloud folder has no "light-wallet"
        // level.
        const fs::path base = host.data_dir ? *host.data_dir : host.home ? *host.home : fs::path(".");
        dir = base / "NOLT" / "light-wallet";
        info.storage_kind = "local";
        info.storage_label =
            host.system == HostSystem::MacOS ? "This Mac (iCloud Drive unavailable)" : "This computer (local folder)";
        info.icloud = false;
    }
    const fs::path file = dir / kWalletFile;
    info.directory = dir.string();
    info.file_path = file.string();
    // A snapshot of this moment: it goes out of date as soon as the file is written or removed, so
    // callers that change the file must ask again.
    info.exists = is_wallet_file(file);
    return info;
}

Json light_wallet_info(const WalletHost& host) { return to_json(wallet_info(host)); }

std::expected<Json, std::string> light_wallet_load(const WalletHost& host) {
    const LightWalletInfo info = wallet_info(host);
    // A wallet that does not exist is a success with null, which lets the caller tell "nothing
    // saved yet" from a failed read.
    if (!info.exists) return Json(nullptr);
    auto text = read_whole_file(info.file_path);
    if (!text) return std::unexpected("read wallet: " + text.error().message);
    // The JSON library throws when it dumps a string that is not valid UTF-8, so such a file is
    // reported as a read failure here rather than failing later during output.
    if (!is_valid_utf8(*text)) return std::unexpected("read wallet: " + system_error_text(EILSEQ));
    // The document goes back as one JSON string holding the file's text, not as a parsed object.
    return Json(std::move(*text));
}

std::expected<Json, std::string> light_wallet_save(std::string_view json, const WalletHost& host) {
    // A number too large for a double ("1e400") is refused like a syntax
    // error: the interface never writes one, and a reader of the file would
    // choke on it too.
    if (auto parsed = parse_json(json); !parsed) {
        return std::unexpected("invalid wallet json: " + parsed.error());
    }

    const LightWalletInfo info = wallet_info(host);
    const fs::path dir = info.directory;
    // The folder must exist before the README and the temporary file can be created in it.
    if (auto made = make_directories(dir); !made) return std::unexpected("create dir: " + made.error());
    write_readme_once(dir);

    // A temporary file of its own per save: two processes saving at once
    // never rename each other's half-written file into place.
    const fs::path file = info.file_path;
    remove_stale_temps(file);
    const fs::path temp = temp_path_beside(file);
    auto replaced = replace_file(file, json, kWalletMode, temp, ModeRule::Exact);
    if (!replaced) {
        // A failure at any other step is reported as "rename: ", and the temporary file is
        // unlinked so that no second copy of the document stays beside the wallet.
        if (replaced.error().step == ReplaceStep::WriteTemp) {
            return std::unexpected("write tmp: " + replaced.error().message);
        }
        ::unlink(temp.c_str());
        return std::unexpected("rename: " + replaced.error().message);
    }
    // Gathered again because `info` dates from before the write: on a first save its `exists` is
    // still false.
    return light_wallet_info(host);
}

std::expected<Json, std::string> light_wallet_wipe(const WalletHost& host) {
    const LightWalletInfo info = wallet_info(host);
    // Wiping when there is no wallet succeeds without doing anything, so a repeated wipe is
    // harmless. Just the wallet file goes; the folder and its README stay.
    if (info.exists && ::unlink(info.file_path.c_str()) != 0) {
        return std::unexpected("remove: " + system_error_text(errno));
    }
    return light_wallet_info(host);
}

std::expected<Json, std::string> light_wallet_reveal(const FolderOpener& open_folder, const WalletHost& host) {
    const LightWalletInfo info = wallet_info(host);
    // Creates the folder first, so that revealing works even before the first save.
    if (auto made = make_directories(info.directory); !made) {
        return std::unexpected("create dir: " + made.error());
    }
    if (auto opened = open_folder(info.directory); !opened) {
        return std::unexpected("open folder: " + opened.error());
    }
    return Json(info.directory);
}

}  // namespace nolt
