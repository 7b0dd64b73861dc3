// Realm downloads: held at WebKit's "decide-destination" until the user
// answers, then written under a ".part" name in the download folder and
// renamed once complete. See content_downloads.h for the contract.
#include "content_downloads.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <system_error>

#include "downloads.h"
#include "fault.h"
#include "folder_opener.h"
#include "shell.h"

namespace nolt::shell {

namespace {

namespace fs = std::filesystem;
using OpResult = std::expected<Json, std::string>;

enum class Stage {
    Starting,  // no name yet: WebKit has not asked where it goes
    Asking,    // the user's answer is awaited; nothing is written
    Saving,    // written to `part`
    Done,      // renamed to `path`
    Over,      // discarded, refused, cancelled or failed
};

constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kEngineSuffix = ".wkdownload";
// Progress reports are at most this often (µs); the first and last always go.
constexpr gint64 kProgressEveryUs = 100'000;

struct Download {
    Shell* shell = nullptr;
    std::string id;
    std::string tab;
    std::string label;
    WebKitDownload* download = nullptr;  // ours until it is over
    Stage stage = Stage::Starting;
    std::string name;  // the safe form of the page's suggestion
    std::optional<std::uint64_t> size;
    fs::path part;                  // while saving
    fs::path path;                  // the final name
    std::string ending = "failed";  // the outcome a failure reports
    gint64 last_progress = 0;
    bool report_due = false;  // a progress report waits for its interval
};

struct Downloads {
    std::map<std::string, std::unique_ptr<Download>, std::less<>> items;
    unsigned next = 0;
};

Downloads& downloads() {
    static Downloads all;
    return all;
}

Download* find(std::string_view id) {
    auto& items = downloads().items;
    const auto it = items.find(id);
    return it == items.end() ? nullptr : it->second.get();
}

void emit(Download& item, const char* event, Json payload) {
    payload["tab"] = item.tab;
    payload["id"] = item.id;
    emit_event(*item.shell, event, std::move(payload));
}

Json size_json(const std::optional<std::uint64_t>& size) { return size ? Json(*size) : Json(nullptr); }

// The length the response announced, when it announced one.
std::optional<std::uint64_t> announced_size(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response == nullptr) return std::nullopt;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers == nullptr || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) {
        return std::nullopt;
    }
    // A compressed body announces its compressed length, not the file's.
    const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
    if (coding != nullptr && g_ascii_strcasecmp(coding, "identity") != 0) return std::nullopt;
    return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
}

void release(Download& item) {
    if (item.download == nullptr) return;
    g_signal_handlers_disconnect_by_data(item.download, &item);
    g_object_unref(item.download);
    item.download = nullptr;
}

void remove_part(Download& item) {
    if (item.part.empty()) return;
    std::error_code error;
    fs::remove(item.part, error);
    // WebKit writes to a name of its own beside the destination until the
    // end, and removes it on a cancel; should it not, it goes here.
    fs::remove(item.part.string() + std::string(kEngineSuffix), error);
    item.part.clear();
}

// The end of a download that saved nothing: what it wrote is removed.
void end(Download& item, const std::string& outcome, const std::string& message) {
    if (item.stage == Stage::Done || item.stage == Stage::Over) return;
    const bool asked = item.stage != Stage::Starting;
    item.stage = Stage::Over;
    remove_part(item);
    release(item);
    if (asked) emit(item, "content.download_ended", Json{{"outcome", outcome}, {"message", message}});
}

void stop(Download& item, const char* outcome) {
    item.ending = outcome;
    if (item.download != nullptr) webkit_download_cancel(item.download);
    // WebKit reports the cancellation later, or not at all for a download
    // that never began: it ends here either way.
    end(item, outcome, "");
}

bool is_taken(const fs::path& folder, const std::string& name) {
    std::error_code error;
    return fs::exists(folder / name, error) || fs::exists(folder / (name + std::string(kPartSuffix)), error) ||
           static_cast<bool>(error);
}

// Moves the finished part to its name, never over a file that appeared
// meanwhile: the next free number then.
std::expected<fs::path, std::string> settle(const Download& item) {
    const fs::path folder = item.part.parent_path();
    std::string name = item.path.filename().string();
    for (int tries = 0; tries < 3; ++tries) {
        const fs::path target = folder / name;
        if (::renameat2(AT_FDCWD, item.part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace rename: a hard link
            // fails just the same when the name exists.
            if (::link(item.part.c_str(), target.c_str()) == 0) {
                ::unlink(item.part.c_str());
                return target;
            }
        }
        if (errno != EEXIST) return std::unexpected(std::string(std::strerror(errno)));
        auto next = free_download_name(name, [&](const std::string& n) { return is_taken(folder, n); });
        if (!next) return std::unexpected(next.error());
        name = *next;
    }
    return std::unexpected(std::string("the download folder keeps changing"));
}

// ---- WebKit's signals -------------------------------------------------------

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer data) {
    auto& item = *static_cast<Download*>(data);
    if (item.stage != Stage::Starting) return TRUE;
    contain_exceptions("download destination", [&] {
        item.name = safe_file_name(suggested != nullptr ? suggested : "");
        item.size = announced_size(download);
        const std::string realm = realm_host(item.label);
        for (const auto& [id, other] : downloads().items) {
            if (other.get() != &item && other->tab == item.tab && other->stage == Stage::Asking) {
                item.stage = Stage::Asking;  // so that its end is reported
                emit(item, "content.download_refused",
                     Json{{"name", item.name}, {"text", download_refused_text(realm, item.name)}});
                stop(item, "refused");
                return;
            }
        }
        item.stage = Stage::Asking;
        emit(item, "content.download",
             Json{{"name", item.name},
                  {"size", size_json(item.size)},
                  {"size_text", item.size ? Json(size_text(*item.size)) : Json(nullptr)},
                  {"text", download_prompt(realm, item.name, item.size)}});
    });
    // Held: the destination is set once the user says Save.
    return TRUE;
}

void report_progress(Download& item, WebKitDownload* download) {
    const std::uint64_t received = webkit_download_get_received_data_length(download);
    emit(item, "content.download_progress",
         Json{{"received", received}, {"received_text", size_text(received)}, {"size", size_json(item.size)}});
}

void on_received_data(WebKitDownload* download, guint64, gpointer data) {
    auto& item = *static_cast<Download*>(data);
    if (item.stage != Stage::Saving) return;
    const gint64 now = g_get_monotonic_time();
    if (item.last_progress == 0 || now - item.last_progress >= kProgressEveryUs) {
        item.last_progress = now;
        report_progress(item, download);
        return;
    }
    if (item.report_due) return;
    // What came since is reported once the interval is over, so the count
    // shown is never one burst behind.
    item.report_due = true;
    auto* id = new std::string(item.id);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(kProgressEveryUs / 1000),
        [](gpointer boxed) -> gboolean {
            Download* due = find(*static_cast<std::string*>(boxed));
            if (due != nullptr && due->stage == Stage::Saving && due->download != nullptr) {
                due->report_due = false;
                due->last_progress = g_get_monotonic_time();
                report_progress(*due, due->download);
            }
            return G_SOURCE_REMOVE;
        },
        id, [](gpointer boxed) { delete static_cast<std::string*>(boxed); });
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto& item = *static_cast<Download*>(data);
    const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    end(item, cancelled ? item.ending : "failed", error != nullptr ? error->message : "");
}

void on_finished(WebKitDownload* download, gpointer data) {
    auto& item = *static_cast<Download*>(data);
    if (item.stage != Stage::Saving) return;  // a failure came first
    report_progress(item, download);
    const auto settled = settle(item);
    if (!settled) {
        end(item, "failed", settled.error());
        return;
    }
    item.path = *settled;
    item.part.clear();
    item.stage = Stage::Done;
    release(item);
    emit(item, "content.download_done", Json{{"name", item.path.filename().string()}, {"path", item.path.string()}});
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
    Shell& shell = *static_cast<Shell*>(data);
    const auto tab = content_tab_of(shell, webkit_download_get_web_view(download));
    if (!tab) {
        // Not a content tab's: nobody could be asked.
        webkit_download_cancel(download);
        return;
    }
    auto item = std::make_unique<Download>();
    item->shell = &shell;
    item->id = "d" + std::to_string(++downloads().next);
    item->tab = tab->id;
    item->label = tab->label;
    item->download = WEBKIT_DOWNLOAD(g_object_ref(download));
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), item.get());
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), item.get());
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), item.get());
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), item.get());
    downloads().items.emplace(item->id, std::move(item));
}

// ---- operations -------------------------------------------------------------

std::optional<std::string> id_arg(const Json& args) {
    const auto it = args.find("id");
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::expected<Download*, std::string> item_in(const Json& args, Stage stage, const char* what) {
    const auto id = id_arg(args).value_or("");
    Download* item = find(id);
    if (item == nullptr) return std::unexpected("no download " + id);
    if (item->stage != stage) return std::unexpected("download " + id + " is not " + what);
    return item;
}

OpResult download_save(Shell&, const Json& args) {
    const auto item = item_in(args, Stage::Asking, "waiting for an answer");
    if (!item) return std::unexpected(item.error());
    Download& d = **item;
    const auto folder = download_folder();
    if (!folder) return std::unexpected(folder.error());
    const auto name = free_download_name(d.name, [&](const std::string& n) { return is_taken(*folder, n); });
    if (!name) return std::unexpected(name.error());
    d.path = *folder / *name;
    d.part = *folder / (*name + std::string(kPartSuffix));
    d.stage = Stage::Saving;
    webkit_download_set_destination(d.download, d.part.c_str());
    return Json{{"name", *name}, {"path", d.path.string()}};
}

OpResult download_discard(Shell&, const Json& args) {
    const auto item = item_in(args, Stage::Asking, "waiting for an answer");
    if (!item) return std::unexpected(item.error());
    stop(**item, "discarded");
    return Json(nullptr);
}

OpResult download_cancel(Shell&, const Json& args) {
    const auto item = item_in(args, Stage::Saving, "being saved");
    if (!item) return std::unexpected(item.error());
    stop(**item, "cancelled");
    return Json(nullptr);
}

OpResult download_reveal(Shell&, const Json& args) {
    const auto item = item_in(args, Stage::Done, "saved");
    if (!item) return std::unexpected(item.error());
    const auto opened = open_folder_in_file_manager((*item)->path.parent_path().string());
    if (!opened) return std::unexpected(opened.error());
    return Json(nullptr);
}

}  // namespace

void watch_downloads(Shell& shell, WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), &shell);
}

void cancel_tab_downloads(Shell&, std::string_view tab) {
    for (auto& [id, item] : downloads().items) {
        if (item->tab == tab) stop(*item, "closed");
    }
}

ResponseVerdict response_verdict(WebKitResponsePolicyDecision* response, bool page) {
    WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
    SoupMessageHeaders* headers = answer != nullptr ? webkit_uri_response_get_http_headers(answer) : nullptr;
    char* disposition = nullptr;
    const bool attachment = headers != nullptr &&
                            soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
                            disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    const bool showable = webkit_response_policy_decision_is_mime_type_supported(response) != FALSE;
    if (showable && !attachment) return ResponseVerdict::Show;
    return page ? ResponseVerdict::Download : ResponseVerdict::Refuse;
}

std::expected<fs::path, std::string> download_folder() {
    const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const fs::path folder = xdg != nullptr && *xdg != '\0' ? fs::path(xdg) : fs::path(g_get_home_dir()) / "Downloads";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected("cannot make the download folder " + folder.string() + ": " + error.message());
    return folder;
}

const std::vector<std::pair<std::string_view, ContentOp>>& download_operations() {
    static const std::vector<std::pair<std::string_view, ContentOp>> kOps{
        {"content.download_save", download_save},
        {"content.download_discard", download_discard},
        {"content.download_cancel", download_cancel},
        {"content.download_reveal", download_reveal},
    };
    return kOps;
}

}  // namespace nolt::shell
