#pragma once

// Downloads that realm pages start, each held until the user answers its
// prompt in the interface: nothing is written before "Save". A saved
// download goes to the user's download folder under a name no file has,
// written first as "<name>.part" (WebKit itself writes beside that, as
// "<name>.part.wkdownload", until the end) and renamed, never over a file
// (the next free number then), once complete; a cancelled or failed one
// leaves none of these. The size is told only when the response announced
// the file's own length (not a compressed one). One prompt per tab at
// a time: a page that asks again while its prompt waits has the second
// download discarded and the user told. Main thread only.
//
// Events to the interface (each with "tab" and "id"):
//   content.download           {name, size|null, size_text|null, text}: asks
//   content.download_refused   {name, text}: a second download, discarded
//   content.download_progress  {received, received_text, size|null}
//   content.download_done      {name, path}
//   content.download_ended     {outcome: discarded|refused|cancelled|closed|failed, message}
// A download from a view that is no content tab's is cancelled unasked.
#include <webkit/webkit.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content.h"

namespace nolt::shell {

struct Shell;

// Follows the downloads of one realm session; call once per session.
void watch_downloads(Shell& shell, WebKitNetworkSession* session);

// Cancels every download the tab started that is not over: its view is going.
void cancel_tab_downloads(Shell& shell, std::string_view tab);

// What a response is for the view: shown, a download to ask about, or
// refused. Only the page's own document becomes a download: an attachment,
// or a type the view cannot show; a frame's gets neither.
enum class ResponseVerdict { Show, Download, Refuse };
ResponseVerdict response_verdict(WebKitResponsePolicyDecision* response, bool page);

// The user's download folder: the XDG one, else ~/Downloads; made when
// missing. Fails with the system's reason when it cannot be made.
std::expected<std::filesystem::path, std::string> download_folder();

// "content.download_save" {id}: saves an asked download; answers {name,
// path}. "content.download_discard" {id}: drops it unsaved.
// "content.download_cancel" {id}: stops a download being saved and removes
// what was written. "content.download_reveal" {id}: shows the folder of a
// saved download in the file manager. Each fails for an unknown id or a
// download not in the stage it needs.
const std::vector<std::pair<std::string_view, ContentOp>>& download_operations();

}  // namespace nolt::shell
