// Find in a content page: the "content.find" operations and the
// "content.found" event, over the engine's find controller (see find.h).
//
// The controller answers every search and every step with exactly one
// signal, found-text or failed-to-find-text, in the order they were asked,
// and does not say which request it answers: each view keeps its requests
// in a queue and pairs each signal with the oldest.
#include "find.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "content.h"
#include "fault.h"
#include "shell.h"

namespace nolt::shell {
namespace {

using OpResult = std::expected<Json, std::string>;

// The most matches a search counts; the page shows no more.
constexpr guint kMaxMatches = 1000;
// Requests the controller has not answered after this many newer ones
// never will be (the page's process ended, say): they are dropped.
constexpr std::size_t kMaxPending = 32;

enum class Direction { New, Next, Previous };

const std::map<std::string, Direction, std::less<>> kDirections{
    {"new", Direction::New}, {"next", Direction::Next}, {"previous", Direction::Previous}};

struct Request {
    std::string text;
    bool case_sensitive = false;
    std::string direction;
};

// One per content view that was searched; it lives as long as the view.
struct FindWatch {
    Shell* shell = nullptr;
    std::string tab;
    std::deque<Request> pending;
};

constexpr const char* kWatchKey = "nolt-find-watch";

void answer(FindWatch& watch, guint matches) {
    if (watch.pending.empty()) return;
    Request request = std::move(watch.pending.front());
    watch.pending.pop_front();
    emit_event(*watch.shell, "content.found",
               Json{{"tab", watch.tab},
                    {"text", request.text},
                    {"case", request.case_sensitive},
                    {"direction", request.direction},
                    {"matches", std::min(matches, kMaxMatches)}});
}

void on_found(WebKitFindController*, guint matches, gpointer data) {
    contain_exceptions("content.found", [&] { answer(*static_cast<FindWatch*>(data), matches); });
}

void on_failed(WebKitFindController*, gpointer data) {
    contain_exceptions("content.found", [&] { answer(*static_cast<FindWatch*>(data), 0); });
}

FindWatch& watch_of(Shell& shell, WebKitWebView* view, const std::string& tab) {
    auto* watch = static_cast<FindWatch*>(g_object_get_data(G_OBJECT(view), kWatchKey));
    if (watch == nullptr) {
        watch = new FindWatch{&shell, tab, {}};
        g_object_set_data_full(G_OBJECT(view), kWatchKey, watch, [](gpointer p) { delete static_cast<FindWatch*>(p); });
        WebKitFindController* finder = webkit_web_view_get_find_controller(view);
        g_signal_connect(finder, "found-text", G_CALLBACK(on_found), watch);
        g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(on_failed), watch);
    }
    watch->tab = tab;
    return *watch;
}

std::optional<std::string> string_arg(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

OpResult content_find(Shell& shell, const Json& args) {
    const std::string tab = string_arg(args, "tab").value_or("");
    WebKitWebView* view = content_view_of(shell, tab);
    if (view == nullptr) return std::unexpected("no content view for tab " + tab);
    const auto text = string_arg(args, "text");
    if (!text || text->empty()) return std::unexpected(std::string("content.find needs a text"));
    const std::string direction_name = string_arg(args, "direction").value_or("new");
    const auto direction = kDirections.find(direction_name);
    if (direction == kDirections.end()) return std::unexpected(std::string("content.find: unknown direction"));
    const auto given_case = args.find("case");
    const bool case_sensitive = given_case != args.end() && given_case->is_boolean() && given_case->get<bool>();

    FindWatch& watch = watch_of(shell, view, tab);
    if (watch.pending.size() >= kMaxPending) watch.pending.clear();
    watch.pending.push_back(Request{*text, case_sensitive, direction_name});
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    switch (direction->second) {
        case Direction::New: {
            // The engine searches from the page's selection when it has
            // one (a click leaves a caret): without it, from the top, so
            // the first match found is the page's first.
            webkit_web_view_execute_editing_command(view, "Unselect");
            guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
            if (!case_sensitive) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
            webkit_find_controller_search(finder, text->c_str(), options, kMaxMatches);
            break;
        }
        case Direction::Next: webkit_find_controller_search_next(finder); break;
        case Direction::Previous: webkit_find_controller_search_previous(finder); break;
    }
    return Json(nullptr);
}

OpResult content_find_stop(Shell& shell, const Json& args) {
    const std::string tab = string_arg(args, "tab").value_or("");
    WebKitWebView* view = content_view_of(shell, tab);
    if (view == nullptr) return std::unexpected("no content view for tab " + tab);
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
    if (auto* watch = static_cast<FindWatch*>(g_object_get_data(G_OBJECT(view), kWatchKey))) watch->pending.clear();
    return Json(nullptr);
}

}  // namespace nolt::shell
