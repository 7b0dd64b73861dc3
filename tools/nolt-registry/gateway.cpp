/*
 * Serves GET requests under /gw from a folder in which each suitable subfolder is a realm. A
 * request's raw path is split and decoded into a label and a path, the realm's folder is resolved,
 * built-in routes get the first chance, and then a file is looked up and sent. Refusals travel
 * back as TargetRefusal values, which serve_gateway alone turns into redirects, the realm list or
 * error pages. Paths are resolved through links before they are compared with the realm's folder,
 * both for serving and for search. No state is changed between requests.
 */
#include "gateway.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "text.h"

namespace nolt::sample_registry {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
// The closing slash matters: a path such as "downloads-old/a.txt" must not match. Both search and
// serve_file rely on this prefix.
constexpr std::string_view kDownloadsFolder = "downloads/";
// Realm files are small samples; anything larger is not one of them.
constexpr std::uintmax_t kMaxFileSize = 8u * 1024u * 1024u;

struct TypeByExtension {
    std::string_view extension;
    std::string_view type;
};

// No extension here is the ending of another, so the order of rows does not matter. The size must
// equal the number of rows: a spare row would have an empty extension, which every file name ends
// with, and the fallback type would never be reached.
constexpr std::array<TypeByExtension, 17> kContentTypes = {{
    {".html", kHtmlType},
    {".htm", kHtmlType},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff2", "font/woff2"},
    {".pdf", "application/pdf"},
    {".csv", "text/csv; charset=utf-8"},
}};

// Compares plain ASCII ranges, so the locale has no say. Labels that pass contain nothing special
// to HTML or URLs, and some pages below insert them unescaped for that reason.
bool is_label_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Accepts 1 to 63 characters with no dash at either end. The empty check must come first, as
// front() and back() need a character.
bool is_realm_label(std::string_view s) {
    return !s.empty() && s.size() <= 63 && s.front() != '-' && s.back() != '-' &&
           std::all_of(s.begin(), s.end(), is_label_char);
}

// Returns 0 to 15, or -1 for anything that is not a hex digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes one path segment; nothing for a broken escape.
std::optional<std::string> decode_segment(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
            continue;
        }
        // Two characters must follow the percent sign. "%4" has size 2, so 0 + 2 >= 2 refuses it,
        // while "%41" has size 3 and goes on.
        if (i + 2 >= raw.size()) return std::nullopt;
        const int hi = hex_value(raw[i + 1]);
        const int lo = hex_value(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "%2F" this gives 2 * 16 + 15 = 47, the slash. Decoding happens once: "%252F" becomes
        // the text "%2F" and stays so.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// A decoded segment that could step out of its folder or name another one.
bool is_unsafe_segment(std::string_view s) {
    // The explicit length 3 keeps the NUL in the set; without it the view would end before that
    // character.
    return s == "." || s == ".." || s.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos;
}

// Compares whole path components, so "/r/lab2" is not inside "/r/lab" as a text prefix test would
// claim. The folder itself counts as inside. Both paths must be canonical, or ".." and links would
// make the answer meaningless.
bool lies_inside(const fs::path& folder, const fs::path& p) {
    const auto [rest, _] = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
    return rest == folder.end();
}

std::expected<fs::path, TargetRefusal> realm_folder(const fs::path& realms, std::string_view label) {
    std::error_code ec;
    // The root is resolved first, so a realms folder that is itself reached through a link still
    // equals the parent compared below. A missing root is reported as NoRealm.
    const fs::path root = fs::canonical(realms, ec);
    if (ec) return std::unexpected(TargetRefusal::NoRealm);
    const fs::path folder = fs::canonical(root / label, ec);
    // A realm that is a link to a folder elsewhere is no realm.
    if (ec || folder.parent_path() != root || !fs::is_directory(folder, ec)) {
        return std::unexpected(TargetRefusal::NoRealm);
    }
    return folder;
}

// Covers both kinds of quote, so the result fits inside quoted attributes as well as in text.
std::string escape_html(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The gateway's own pages carry their style, as they may stand at any depth
// and for realms that do not exist.
constexpr std::string_view kOwnStyle =
    "body{font:16px/1.5 system-ui,sans-serif;max-width:40rem;margin:3rem auto;padding:0 1rem;"
    "color:#1d2330;background:#f7f7f4}h1{font-size:1.6rem}a{color:#1f5fbf}code{background:#e8e8e2;"
    "padding:0 .25rem;border-radius:3px}";

// A complete page. With a stylesheet the realm's look is used, else the gateway's own.
std::string html_page(std::string_view title, std::string_view body, std::string_view stylesheet = {}) {
    std::string page =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    // The title is escaped here, so callers pass plain text; escaping it beforehand would show the
    // entities to the reader.
    page += escape_html(title);
    page += "</title>\n";
    if (stylesheet.empty()) {
        page.append("<style>").append(kOwnStyle).append("</style>\n");
    } else {
        // A relative name is resolved against the page's own address: "style.css" on
        // /gw/lab/search means /gw/lab/style.css.
        page.append("<link rel=\"stylesheet\" href=\"").append(escape_html(stylesheet)).append("\">\n");
    }
    page += "</head>\n<body>\n<main>\n";
    // The body is inserted as finished HTML. Callers must escape any request text, file name or
    // title they put into it.
    page += body;
    page += "\n</main>\n</body>\n</html>\n";
    return page;
}

void answer_html(httplib::Response& res, int status, std::string page) {
    res.status = status;
    res.set_content(std::move(page), std::string(kHtmlType));
}

// The location is expected in its percent-encoded form. It goes into the header unchanged and is
// escaped only for the page text.
void answer_redirect(httplib::Response& res, const std::string& location) {
    answer_html(res, 301,
                html_page("Moved", "<h1>Moved</h1>\n<p>This page is at <a href=\"" + escape_html(location) + "\">" +
                                       escape_html(location) + "</a>.</p>"));
    res.set_header("Location", location);
}

std::string quoted_label(std::string_view label) { return "\u00AB" + escape_html(label) + "\u00BB"; }

void answer_bad_path(httplib::Response& res) {
    answer_html(res, 400,
                html_page("Bad request",
                          "<h1>Bad request</h1>\n<p>This address is not a plain path inside a realm: "
                          "it steps out of its folder or hides a separator.</p>\n"
                          "<p><a href=\"/gw/\">Realms on this gateway</a></p>"));
}

// The label may be one that failed is_realm_label, cut straight from the request, so it must pass
// through the escaping in quoted_label.
void answer_no_realm(httplib::Response& res, std::string_view label) {
    answer_html(
        res, 404,
        html_page("No such realm", "<h1>No such realm</h1>\n<p>This gateway serves no realm " + quoted_label(label) +
                                       ".</p>\n<p><a href=\"/gw/\">Realms on this gateway</a></p>"));
}

// Expects a label that has already passed is_realm_label, since it enters the link unescaped. The
// raw path can hold anything and is escaped.
void answer_not_found(httplib::Response& res, std::string_view label, std::string_view raw_path) {
    answer_html(res, 404,
                html_page("Page not found", "<h1>Page not found</h1>\n<p>The realm " + quoted_label(label) +
                                                " has nothing at <code>" + escape_html(raw_path) +
                                                "</code>.</p>\n<p><a href=\"/gw/" + std::string(label) +
                                                "/\">Back to its first page</a></p>"));
}

std::optional<std::string> read_whole(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // Checking the size before opening keeps large files out of memory. Exactly 8 MiB still
    // passes, and callers cannot tell a file that is too large from an unreadable one.
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // For an empty file this sets the fail bit on the output stream, which is deliberately not
    // tested: the result is an empty string, not a missing one.
    text << in.rdbuf();
    return std::move(text).str();
}

// ---- search ------------------------------------------------------------

struct PageText {
    std::string title;
    std::string text;  // tags, scripts and styles removed
};

// Searches a lower-case copy but cuts from the original, which requires ascii_lower to keep every
// byte at its position. Each tag becomes one space, so "<p>Hi</p>" yields " Hi ".
PageText page_text(std::string_view html) {
    PageText page;
    const std::string lower = ascii_lower(html);
    if (const auto open = lower.find("<title>"); open != std::string::npos) {
        const auto close = lower.find("</title>", open);
        // The 7 is the length of "<title>". In "<head><title>Home</title>" open is 6 and close is
        // 17, so 17 - 6 - 7 = 4 characters are taken from position 13.
        if (close != std::string::npos) page.title = std::string(html.substr(open + 7, close - open - 7));
    }
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            page.text += html[i++];
            continue;
        }
        std::size_t end = std::string::npos;
        // These elements are skipped with their content by jumping to the closing tag, so script
        // code and styles give no search hits. The title is kept separately above.
        for (std::string_view block : {"script", "style", "title"}) {
            if (lower.compare(i + 1, block.size(), block) == 0) {
                end = lower.find("</" + std::string(block), i);
                break;
            }
        }
        // Without a closing tag the search starts at the opening tag again, so only that tag is
        // skipped. If no ">" follows at all, the rest of the page is left out.
        end = lower.find('>', end == std::string::npos ? i : end);
        if (end == std::string::npos) break;
        // The space keeps words apart that only a tag separated: "one<br>two" becomes "one two".
        page.text += ' ';
        i = end + 1;
    }
    return page;
}

// The href is the file's path relative to the realm folder, which works as a link because the
// search page sits directly under the realm.
struct Found {
    std::string href;
    std::string title;
};

// Looks for the words as one case-insensitive phrase in the title or the text, not word by word.
// An empty phrase would match every readable page, so serve_search handles that case before
// calling.
std::vector<Found> search_realm(const fs::path& folder, std::string_view words) {
    std::vector<Found> found;
    const std::string needle = ascii_lower(trim(words));
    std::error_code ec;
    // The error code overloads keep a failing walk from throwing. An error ends the loop, and the
    // pages found so far are still returned.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(folder);
        const std::string name = relative.generic_string();
        // Hidden names are skipped at any depth, as locate_realm_file would refuse them. The
        // downloads folder's own entry has no closing slash and so passes here, but it fails the
        // extension test below; its children are then skipped one by one.
        if (name.starts_with('.') || name.find("/.") != std::string::npos || name.starts_with(kDownloadsFolder)) {
            std::error_code kind_ec;
            // Must be called before the loop advances, or the walk would enter the folder.
            if (it->is_directory(kind_ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".html") continue;
        std::error_code real_ec;
        const fs::path real = fs::canonical(it->path(), real_ec);
        // A link inside the realm may lead elsewhere, so the resolved file is tested, by the same
        // rule as in locate_realm_file.
        if (real_ec || !lies_inside(folder, real) || !fs::is_regular_file(real, real_ec)) continue;
        const auto html = read_whole(real);
        if (!html) continue;
        PageText page = page_text(*html);
        if (ascii_lower(page.title).find(needle) == std::string::npos &&
            ascii_lower(page.text).find(needle) == std::string::npos) {
            continue;
        }
        found.push_back({name, page.title.empty() ? name : std::move(page.title)});
    }
    // Directory order is unspecified; sorting gives the same list for the same files.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.href < b.href; });
    return found;
}

// ---- the realm's own routes -------------------------------------------

struct RealmRequest {
    // The members refer to objects owned by serve_gateway's caller and frame. Anything that runs
    // after the handler returns, such as a content provider, must not capture them.
    const httplib::Request& http;
    std::string_view label;
    const fs::path& folder;
};

void serve_search(const RealmRequest& request, httplib::Response& res) {
    const std::string words(trim(request.http.get_param_value("q")));
    std::string body =
        "<h1>Search</h1>\n<form action=\"search\" method=\"get\" role=\"search\">\n"
        "<label for=\"q\">Search this realm</label>\n<input id=\"q\" name=\"q\" type=\"search\" value=\"" +
        escape_html(words) + "\">\n<button type=\"submit\">Search</button>\n</form>\n";
    // With no words only the form is shown, and the files are not read.
    if (words.empty()) {
        body += "<p id=\"results\">Type a word to look for in this realm's pages.</p>";
    } else {
        const auto found = search_realm(request.folder, words);
        body += "<p id=\"results\">" + std::to_string(found.size()) +
                (found.size() == 1 ? " page mentions" : " pages mention") + " <mark>" + escape_html(words) +
                "</mark>.</p>\n<ul>\n";
        for (const auto& page : found) {
            body += "<li><a href=\"" + escape_html(page.href) + "\">" + escape_html(page.title) + "</a></li>\n";
        }
        body += "</ul>";
    }
    body += "\n<p><a href=\"./\">Back to the first page</a></p>";
    answer_html(res, 200, html_page("Search \u2014 " + std::string(request.label), body, "style.css"));
}

void serve_broken(const RealmRequest& request, httplib::Response& res) {
    answer_html(res, 500,
                html_page("Something broke \u2014 " + std::string(request.label),
                          "<h1>Something broke</h1>\n<p>This page fails on purpose: the realm answered "
                          "<strong>500 Internal Server Error</strong> with this page as its body.</p>\n"
                          "<p><a href=\"./\">Back to the first page</a></p>",
                          "style.css"));
}

// A download that takes its time, for stopping one mid-way: 8 MiB of
// generated bytes as the attachment "slow.bin", 64 KiB every 100 ms.
constexpr std::size_t kSlowDownloadBytes = 8 << 20;
// 8 MiB in 64 KiB pieces makes 128 pieces with 127 pauses, about 12.7 seconds in all.
constexpr std::size_t kSlowDownloadChunk = 64 << 10;

void serve_slow_download(const RealmRequest&, httplib::Response& res) {
    res.status = 200;
    res.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
    // The total length is announced up front, and the server calls the provider with a growing
    // offset until that many bytes are sent. The lambda captures nothing, as it runs after this
    // function has returned.
    res.set_content_provider(kSlowDownloadBytes, "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // Built once and shared by all downloads, which only read it.
                                 static const std::string chunk(kSlowDownloadChunk, '\x5a');
                                 // The first piece goes out at once, so the download starts
                                 // without delay. The pause holds the thread that serves this
                                 // connection.
                                 if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                 const std::size_t size = std::min(chunk.size(), kSlowDownloadBytes - offset);
                                 // Returning false when the client has gone ends the transfer
                                 // early.
                                 return sink.is_writable() && sink.write(chunk.data(), size);
                             });
}

struct RealmRoute {
    std::string_view path;
    void (*serve)(const RealmRequest&, httplib::Response&);
};

// These names are matched exactly and before any file lookup, so a realm file called "search" at
// the top level is never reached.
constexpr std::array<RealmRoute, 3> kRealmRoutes = {{
    {"search", serve_search},
    {"broken", serve_broken},
    {"slow-download", serve_slow_download},
}};

void serve_file(const fs::path& file, const RealmTarget& target, httplib::Response& res) {
    auto body = read_whole(file);
    if (!body) {
        answer_html(res, 500, html_page("Unreadable", "<h1>Unreadable</h1>\n<p>This file cannot be read.</p>"));
        return;
    }
    res.status = 200;
    // The requested path decides whether this is an attachment, while its name and type come from
    // the resolved file. A link downloads/new.pdf to docs/a.pdf is therefore offered as "a.pdf".
    if (target.path.starts_with(kDownloadsFolder)) {
        res.set_header("Content-Disposition", "attachment; filename=\"" + file.filename().string() + "\"");
    }
    res.set_content(std::move(*body), std::string(content_type_for(file.filename().string())));
}

void serve_realm_index(const fs::path& realms, httplib::Response& res) {
    std::vector<std::string> labels;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(realms, ec)) {
        const std::string name = entry.path().filename().string();
        // Lists only what a request could open: the name must be a valid label and the folder must
        // resolve like any realm. This also allows the label to go into the links unescaped.
        if (is_realm_label(name) && realm_folder(realms, name)) labels.push_back(name);
    }
    std::sort(labels.begin(), labels.end());
    std::string body = "<h1>Sample gateway</h1>\n<p>The realms this gateway serves:</p>\n<ul>\n";
    for (const auto& label : labels) body += "<li><a href=\"" + label + "/\">" + label + "</a></li>\n";
    body += "</ul>";
    answer_html(res, 200, html_page("Sample gateway", body));
}

void serve_gateway(const httplib::Request& req, httplib::Response& res, const fs::path& realms) {
    // Served content is the realm's own: no other origin may read it.
    res.headers.erase("Access-Control-Allow-Origin");
    res.set_header("Cache-Control", "no-cache");
    // Browsers then keep to the declared type instead of guessing from the content. Set before any
    // branch, so error pages and redirects carry it too.
    res.set_header("X-Content-Type-Options", "nosniff");

    // The raw target is needed because decoding first would turn "%2F" into a separator before the
    // path is split.
    const std::string_view whole = req.target;
    const std::size_t query_at = whole.find('?');
    const std::string raw_path(whole.substr(0, query_at));
    // Keeps its question mark, so a redirect can append it: "/gw/lab/docs?x=1" leads to
    // "/gw/lab/docs/?x=1".
    const std::string query(query_at == std::string_view::npos ? "" : whole.substr(query_at));

    auto target = read_realm_target(raw_path);
    if (!target) {
        switch (target.error()) {
            case TargetRefusal::RealmIndex: return serve_realm_index(realms, res);
            case TargetRefusal::AddSlash: return answer_redirect(res, raw_path + "/" + query);
            case TargetRefusal::NoRealm: {
                // The refusal carries no label, so it is cut from the raw path again: "/gw/Lab/x"
                // gives "Lab". NoRealm is only returned once the root and its slash have matched,
                // which keeps this offset in range.
                const std::string rest = raw_path.substr(kGatewayRoot.size() + 1);
                return answer_no_realm(res, rest.substr(0, rest.find('/')));
            }
            case TargetRefusal::NotFound:  // only a file lookup finds nothing
            case TargetRefusal::BadPath: return answer_bad_path(res);
        }
    }
    const std::string& label = target->label;
    const auto folder = realm_folder(realms, label);
    if (!folder) return answer_no_realm(res, label);

    // A trailing slash asks for a folder, so "search/" goes to the file lookup instead of the
    // route.
    if (!target->folder) {
        for (const auto& route : kRealmRoutes) {
            if (route.path == target->path) return route.serve(RealmRequest{req, label, *folder}, res);
        }
    }
    const auto file = locate_realm_file(realms, *target);
    if (file) return serve_file(*file, *target, res);
    switch (file.error()) {
        case TargetRefusal::AddSlash: return answer_redirect(res, raw_path + "/" + query);
        case TargetRefusal::NoRealm: return answer_no_realm(res, label);
        default: return answer_not_found(res, label, raw_path);
    }
}

}  // namespace

// Splits on slashes first and decodes each segment afterwards. With "/gw" as root,
// "/gw/lab/docs/a%20b.html" gives label "lab", path "docs/a b.html" and no folder flag; "/gw/lab/"
// gives an empty path with the flag set. It never touches the disk.
std::expected<RealmTarget, TargetRefusal> read_realm_target(std::string_view raw_path) {
    const std::string root(kGatewayRoot);
    if (raw_path == root) return std::unexpected(TargetRefusal::AddSlash);
    if (!raw_path.starts_with(root + "/")) return std::unexpected(TargetRefusal::BadPath);
    std::string_view rest = raw_path.substr(root.size() + 1);
    if (rest.empty()) return std::unexpected(TargetRefusal::RealmIndex);

    std::vector<std::string> segments;
    bool folder = false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = rest.find('/', start);
        // After a trailing slash start equals the length of the text, which substr allows; the
        // empty segment it yields marks a folder.
        const std::string_view raw = rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
        const bool last = slash == std::string_view::npos;
        if (raw.empty()) {
            // Only the final segment may be empty: the trailing "/" of a folder.
            if (!last || segments.empty()) return std::unexpected(TargetRefusal::BadPath);
            folder = true;
            break;
        }
        auto decoded = decode_segment(raw);
        // Tested after decoding, so "%2e%2e" is refused just like "..", and an encoded slash
        // cannot smuggle in a further segment.
        if (!decoded || is_unsafe_segment(*decoded)) return std::unexpected(TargetRefusal::BadPath);
        segments.push_back(std::move(*decoded));
        if (last) break;
        start = slash + 1;
    }
    RealmTarget target;
    // At least one segment exists here, because the loop returns early or has stored one before it
    // breaks.
    target.label = segments.front();
    if (!is_realm_label(target.label)) return std::unexpected(TargetRefusal::NoRealm);
    // Relative links on the first page only resolve inside the realm when its address ends in a
    // slash. The label is checked before this, so a bad one is not redirected first.
    if (segments.size() == 1 && !folder) return std::unexpected(TargetRefusal::AddSlash);
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (i > 1) target.path += '/';
        target.path += segments[i];
    }
    target.folder = folder;
    return target;
}

// Maps a parsed target to an existing regular file inside the realm. It resolves the realm itself,
// so it does not depend on the caller having done so. The path must be relative, as
// read_realm_target builds it: joining an absolute one would replace the folder.
std::expected<fs::path, TargetRefusal> locate_realm_file(const fs::path& realms, const RealmTarget& target) {
    auto folder = realm_folder(realms, target.label);
    if (!folder) return std::unexpected(folder.error());
    // Hidden names (".git", ".env") are never served.
    const std::string path = "/" + target.path;
    // The slash put in front lets one search catch a hidden name in first place too: ".git/config"
    // becomes "/.git/config".
    if (path.find("/.") != std::string::npos) return std::unexpected(TargetRefusal::NotFound);
    std::error_code ec;
    fs::path real = fs::canonical(*folder / fs::path(target.path), ec);
    if (ec || !lies_inside(*folder, real)) return std::unexpected(TargetRefusal::NotFound);
    if (fs::is_directory(real, ec)) {
        if (!target.folder) return std::unexpected(TargetRefusal::AddSlash);
        // The index page may itself be a link, so it is resolved and checked against the realm's
        // folder a second time.
        real = fs::canonical(real / "index.html", ec);
        if (ec || !lies_inside(*folder, real)) return std::unexpected(TargetRefusal::NotFound);
    } else if (target.folder) {
        // A file asked for with a trailing slash does not exist under that address.
        return std::unexpected(TargetRefusal::NotFound);
    }
    // Rules out pipes, devices and a folder that happens to be named index.html.
    if (!fs::is_regular_file(real, ec)) return std::unexpected(TargetRefusal::NotFound);
    return real;
}

// Ignores case, so "PHOTO.JPG" is image/jpeg. The result points into the constant table or a
// literal and never into the local copy, so it stays valid.
std::string_view content_type_for(std::string_view file_name) {
    const std::string lower = ascii_lower(file_name);
    for (const auto& entry : kContentTypes) {
        if (lower.ends_with(entry.extension)) return entry.type;
    }
    return "application/octet-stream";
}

// The pattern uses [\s\S] because a dot would not match a line break, which a decoded path can
// contain. The handler owns its copy of the realms path, so the caller's may go away.
void install_gateway_routes(httplib::Server& server, fs::path realms) {
    // Matched against the decoded path; the handler reads the raw one.
    server.Get(R"(/gw(/[\s\S]*)?)", [realms = std::move(realms)](const httplib::Request& req, httplib::Response& res) {
        serve_gateway(req, res, realms);
    });
}

}  // namespace nolt::sample_registry
