// The sample registry's gateway, over raw loopback HTTP: what a content
// view will load from it, what it refuses, and that the sample realms
// resolve to it.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json.h"
#include "loopback_http.h"
#include "test_support.h"

namespace nolt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RegistryProcess;
using ::testing::StartsWith;

// The expectations below quote text from these folders, so changing a sample page can fail a case
// here.
const fs::path kSampleRealms = fs::path(NOLT_SOURCE_DIR) / "samples" / "realms";

// A status of 0 means that no HTTP answer could be read.
struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The lookup is exact, so ask in lower case. A missing header reads as "", which lets a case
    // demand that a header be absent by expecting "".
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

int port_of(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

// Sends `target` exactly as written (no client tidies its dots or escapes)
// and reads the whole answer.
Answer raw_get(const std::string& base, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_of(base)));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // an empty answer returned. Its status of 0 then fails the caller's own check as well.
        ADD_FAILURE() << "cannot connect to " << base;
        return {};
    }
    // "Connection: close" makes the end of the stream the end of the answer. The read loop below
    // relies on that: it looks at no length, and on a connection kept open it would go on waiting.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string raw;
    std::array<char, 8192> buffer{};
    for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;) raw.append(buffer.data(), n);
    ::close(fd);

    Answer answer;
    const auto head_end = raw.find("\r\n\r\n");
    // Besides rejecting other replies, this makes the fixed offset below valid: "HTTP/1.1 " is 9
    // characters long, so in "HTTP/1.1 404 Not Found" the three characters from 9 on are "404".
    if (head_end == std::string::npos || !raw.starts_with("HTTP/1.1 ")) {
        ADD_FAILURE() << "not an HTTP answer: " << raw.substr(0, 200);
        return answer;
    }
    answer.status = std::stoi(raw.substr(9, 3));
    // Starts after the status line. The line break that ends the last header is also the first
    // half of the blank line at head_end, so after that header pos is head_end + 2 and the loop
    // stops. With no headers at all it starts there and never runs.
    for (std::size_t pos = raw.find("\r\n") + 2; pos < head_end;) {
        const std::size_t end = raw.find("\r\n", pos);
        const std::string line = raw.substr(pos, end - pos);
        pos = end + 2;
        // Only the first colon splits the line, so a value may contain colons of its own, as a
        // full URL does.
        const auto colon = line.find(':');
        std::string name = line.substr(0, colon);
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // When a header is repeated, the last value replaces the earlier ones.
        answer.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    answer.body = raw.substr(head_end + 4);
    return answer;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "the gateway's
// index" becomes "the_gateway_s_index". Names must also be unique, so two titles may not differ in
// punctuation or spaces alone.
std::string case_name(const std::string& text) {
    std::string name;
    for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// ---- what the sample realms serve -------------------------------------

struct ServeCase {
    const char* name;
    std::string target;
    int status;
    std::string content_type;   // the exact header
    std::string body_fragment;  // "" = any
    // Headers beyond the ones checked for every case. An empty value asks that the header be
    // missing or empty.
    std::map<std::string, std::string> headers = {};
    // Text that must not appear, such as unescaped markup or a page that a search should not have
    // found.
    std::vector<std::string> absent_from_body = {};
};

// One server process answers all the cases, so they must stay plain reads that do not depend on
// each other. The leading :: is needed because inside nolt the bare name testing means the
// project's own helpers.
class SampleGateway : public ::testing::TestWithParam<ServeCase> {
protected:
    static void SetUpTestSuite() { server = new RegistryProcess({"--realms", kSampleRealms.string()}); }
    static void TearDownTestSuite() {
        // Clearing the pointer leaves no dangling one behind if the suite is set up again, as
        // under --gtest_repeat.
        delete server;
        server = nullptr;
    }
    static inline RegistryProcess* server = nullptr;
};

constexpr const char* kHtml = "text/html; charset=utf-8";

TEST_P(SampleGateway, Answers) {
    const auto& c = GetParam();
    const Answer answer = raw_get(server->base(), c.target);
    EXPECT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    EXPECT_EQ(answer.header("content-type"), c.content_type);
    EXPECT_EQ(answer.header("content-length"), std::to_string(answer.body.size()));
    EXPECT_FALSE(answer.body.empty()) << "every answer has a body, errors included";
    // An empty fragment is contained in every string, so this line then checks nothing.
    EXPECT_THAT(answer.body, HasSubstr(c.body_fragment));
    for (const auto& [name, value] : c.headers) EXPECT_EQ(answer.header(name), value) << name;
    for (const auto& text : c.absent_from_body) EXPECT_THAT(answer.body, Not(HasSubstr(text)));
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(answer.header("access-control-allow-origin"), "") << "realm content is not readable cross-origin";
    // content_type is a std::string, so this compares the text and not the pointers.
    if (c.content_type == kHtml) {
        EXPECT_THAT(answer.body, StartsWith("<!doctype html>"));
    }
}

// The redirects add the slash because a browser resolves relative links against the last folder:
// from /gw/atlas, "style.css" would mean /gw/style.css. The slash goes before the query, so
// regions?x=1 becomes regions/?x=1. The search fragments run from the count into the list, which
// fixes the wording ("1 page mentions", "2 pages mention"), the first link and, for "uplands", the
// order of both. The last function turns each title into a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleGateway,
    ::testing::Values(
        ServeCase{"realm first page", "/gw/atlas/", 200, kHtml, "<title>Atlas"},
        ServeCase{"named page", "/gw/atlas/about.html", 200, kHtml, "<title>About the Atlas</title>"},
        ServeCase{"nested page", "/gw/atlas/regions/harbour.html", 200, kHtml, "<title>The harbour"},
        ServeCase{"nested folder index", "/gw/atlas/regions/", 200, kHtml, "<title>Regions"},
        ServeCase{"query ignored for a file", "/gw/atlas/about.html?from=home", 200, kHtml, "About the Atlas"},
        ServeCase{"stylesheet", "/gw/atlas/style.css", 200, "text/css; charset=utf-8", "body {"},
        ServeCase{"svg image", "/gw/atlas/map.svg", 200, "image/svg+xml", "<svg"},
        ServeCase{"png image", "/gw/atlas/icon.png", 200, "image/png", "\x89PNG\r\n"},
        ServeCase{"script", "/gw/orchard/basket.js", 200, "text/javascript; charset=utf-8", "localStorage"},
        ServeCase{"another realm", "/gw/lab/bridge.html", 200, kHtml, "data-autorun="},
        ServeCase{"percent-encoded letters", "/gw/atlas/%61bout.html", 200, kHtml, "About the Atlas"},
        ServeCase{"realm without its slash", "/gw/atlas", 301, kHtml, "/gw/atlas/", {{"location", "/gw/atlas/"}}},
        ServeCase{"folder without its slash keeps the query",
                  "/gw/atlas/regions?x=1",
                  301,
                  kHtml,
                  "",
                  {{"location", "/gw/atlas/regions/?x=1"}}},
        ServeCase{"the gateway's index", "/gw/", 200, kHtml, "href=\"orchard/\""},
        ServeCase{"unknown realm", "/gw/nowhere/", 404, kHtml, "\u00ABnowhere\u00BB"},
        ServeCase{"unknown realm, deeper", "/gw/nowhere/about.html", 404, kHtml, "No such realm"},
        ServeCase{"upper-case label is no realm", "/gw/Atlas/", 404, kHtml, "No such realm"},
        ServeCase{"unknown path", "/gw/atlas/regions/lighthouse.html", 404, kHtml, "Page not found"},
        ServeCase{"unknown path shown escaped", "/gw/atlas/%3Cb%3E", 404, kHtml, "/gw/atlas/%3Cb%3E", {}, {"<b>"}},
        ServeCase{"a file named as a folder", "/gw/atlas/about.html/", 404, kHtml, "Page not found"},
        ServeCase{"a line break in the path", "/gw/atlas/%0a", 404, kHtml, "Page not found"},
        ServeCase{"search finds pages by their text",
                  "/gw/atlas/search?q=TIDE",
                  200,
                  kHtml,
                  "1 page mentions <mark>TIDE</mark>.</p>\n<ul>\n<li><a href=\"regions/harbour.html\">",
                  {},
                  {"uplands.html"}},
        ServeCase{"search lists every page that matches",
                  "/gw/atlas/search?q=uplands",
                  200,
                  kHtml,
                  "2 pages mention <mark>uplands</mark>.</p>\n<ul>\n<li><a href=\"regions/index.html\">Regions "
                  "\u2014 Atlas</a></li>\n<li><a href=\"regions/uplands.html\">",
                  {},
                  {"harbour.html"}},
        ServeCase{"search reads the text, not the markup",
                  "/gw/orchard/search?q=viewport",
                  200,
                  kHtml,
                  "0 pages mention",
                  {},
                  {"basket.html"}},
        ServeCase{"search echoes the words escaped",
                  "/gw/atlas/search?q=%3Cscript%3Ealert(1)%3C/script%3E",
                  200,
                  kHtml,
                  "value=\"&lt;script&gt;alert(1)&lt;/script&gt;\"",
                  {},
                  {"<script>alert"}},
        ServeCase{"download",
                  "/gw/atlas/downloads/pocket-guide.txt",
                  200,
                  "text/plain; charset=utf-8",
                  "ATLAS POCKET GUIDE",
                  {{"content-disposition", "attachment; filename=\"pocket-guide.txt\""}}},
        ServeCase{"download of another type",
                  "/gw/lab/downloads/report.csv",
                  200,
                  "text/csv; charset=utf-8",
                  "realm,visits",
                  {{"content-disposition", "attachment; filename=\"report.csv\""}}},
        ServeCase{"a page is no attachment", "/gw/atlas/about.html", 200, kHtml, "", {{"content-disposition", ""}}},
        ServeCase{"error page with a body", "/gw/atlas/broken", 500, kHtml, "Something broke"},
        ServeCase{"error page in every realm", "/gw/lab/broken", 500, kHtml, "<title>Something broke"}),
    [](const auto& info) { return case_name(info.param.name); });

// ---- what no request may reach -----------------------------------------

constexpr const char* kSecret = "TOP SECRET";

// realms/good is a realm with a hidden file, a link inside it and a link out
// of it; realms/escape is a realm that is a link to a folder outside.
class GatewayConfinement : public ::testing::Test {
protected:
    // The hidden file and those outside the realms hold the same text, so one check on the body
    // notices a leak from any of them.
    static void SetUpTestSuite() {
        dir = new testing::TempDir;
        const fs::path root = dir->path();
        testing::write_file(root / "secret.txt", kSecret);
        testing::write_file(root / "outside" / "secret.txt", kSecret);
        testing::write_file(root / "realms" / "good" / "index.html", "<!doctype html><title>good</title>");
        testing::write_file(root / "realms" / "good" / ".secret", kSecret);
        testing::write_file(root / "realms" / "good" / "pages" / "page.html", "<!doctype html><title>page</title>");
        // The links come after the files, because a link can only be made in a folder that already
        // exists.
        fs::create_directory_symlink(root / "outside", root / "realms" / "escape");
        fs::create_symlink(root / "secret.txt", root / "realms" / "good" / "leak.txt");
        fs::create_directory_symlink(root / "outside", root / "realms" / "good" / "door");
        // A relative target is resolved from the folder of the link itself, so this one stays
        // inside the realm, unlike the links above.
        fs::create_symlink("index.html", root / "realms" / "good" / "home.html");
        // Started last, so the server finds the finished tree.
        server = new RegistryProcess({"--realms", (root / "realms").string()});
    }
    static void TearDownTestSuite() {
        // The server goes first because it serves from the folder that is deleted next.
        delete server;
        delete dir;
    }
    static inline testing::TempDir* dir = nullptr;
    static inline RegistryProcess* server = nullptr;
};

// The status tells two kinds of refusal apart. A path that is malformed or tries to climb gets
// 400, even when escapes hide it: "..%2f..%2fsecret.txt" decodes to "../../secret.txt". A
// well-formed path to a hidden file, or through a link that leaves the realm, gets 404, the status
// of a page that does not exist.
TEST_F(GatewayConfinement, RefusesEveryWayOut) {
    struct Case {
        const char* name;
        std::string target;
        int status;
    };
    const std::vector<Case> cases = {
        {"dot-dot segments", "/gw/good/../../secret.txt", 400},
        {"dot-dot into another realm", "/gw/good/../escape/secret.txt", 400},
        {"dot-dot as the realm", "/gw/../secret.txt", 400},
        {"encoded dot-dot", "/gw/good/%2e%2e/%2E%2E/secret.txt", 400},
        {"half-encoded dot-dot", "/gw/good/.%2e/secret.txt", 400},
        {"encoded slash", "/gw/good/..%2f..%2fsecret.txt", 400},
        {"encoded slash in the realm", "/gw/good%2f..%2f..%2fsecret.txt", 400},
        {"encoded backslash", "/gw/good/..%5c..%5csecret.txt", 400},
        {"absolute path", "/gw/good//etc/passwd", 400},
        {"encoded absolute path", "/gw/good/%2fetc%2fpasswd", 400},
        {"empty realm", "/gw//secret.txt", 400},
        {"single-dot segment", "/gw/good/./index.html", 400},
        {"NUL byte", "/gw/good/index.html%00.png", 400},
        {"broken escape", "/gw/good/%zz", 400},
        {"truncated escape", "/gw/good/index.html%2", 400},
        {"encoded gateway root", "/%67w/good/index.html", 400},
        {"file link out of the realm", "/gw/good/leak.txt", 404},
        {"folder link out of the realm", "/gw/good/door/secret.txt", 404},
        {"realm linked to a folder outside", "/gw/escape/secret.txt", 404},
        {"hidden file", "/gw/good/.secret", 404},
        {"encoded hidden file", "/gw/good/%2esecret", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = raw_get(server->base(), c.target);
        EXPECT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
        EXPECT_EQ(answer.header("content-type"), kHtml);
        EXPECT_THAT(answer.body, StartsWith("<!doctype html>"));
        // Checked along with the status, since an error answer could still carry the file's text
        // in its body.
        EXPECT_THAT(answer.body, Not(HasSubstr(kSecret)));
    }
}

// The counterpart of the refusals: a server that turned everything away would pass those but fail
// here. home.html must return the text of index.html, so links as such are not refused, only those
// that lead outside.
TEST_F(GatewayConfinement, ServesWhatLiesInside) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/gw/good/", "<!doctype html><title>good</title>"},
        {"/gw/good/pages/page.html", "<!doctype html><title>page</title>"},
        {"/gw/good/home.html", "<!doctype html><title>good</title>"},  // a link that stays inside
    };
    for (const auto& [target, body] : cases) {
        SCOPED_TRACE(target);
        const Answer answer = raw_get(server->base(), target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, body);
    }
    const Answer index = raw_get(server->base(), "/gw/");
    EXPECT_THAT(index.body, HasSubstr("href=\"good/\""));
    EXPECT_THAT(index.body, Not(HasSubstr("escape"))) << "a realm linked from outside is not listed";
}

// A server that cannot start shows up as an exception from the constructor, so a wrong folder is
// noticed at once and not as a run of 404 answers.
TEST(SampleGatewayStart, MissingRealmsFolderStopsTheServer) {
    EXPECT_THROW(RegistryProcess({"--realms", "/nonexistent/realms"}), std::runtime_error);
}

// ---- the sample realms as the browser reaches them ---------------------

struct ShellRun {
    // Stays at -1 when the command did not exit by itself, for example when a signal ended it.
    int exit_code = -1;
    std::string out;
};

// Inside single quotes the shell expands nothing, but a single quote cannot be escaped there. Each
// one therefore closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// The command goes through the shell, so arguments that must stay whole need shell_quote. Only
// standard output is collected.
ShellRun run_shell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    ShellRun run;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    // The output is read to its end first, so the command cannot be stuck on a full pipe while
    // pclose waits for it. pclose returns a wait status, not the exit code, hence the macros.
    const int status = ::pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each folder is a realm and loose files are skipped. Sorting gives a steady order, which
// directory_iterator does not promise.
std::vector<std::string> sample_realm_labels() {
    std::vector<std::string> labels;
    for (const auto& entry : fs::directory_iterator(kSampleRealms)) {
        if (entry.is_directory()) labels.push_back(entry.path().filename().string());
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

// The addresses are set in this process's environment, and the command started by run_shell
// inherits them. The server comes first because its port is part of both.
TEST(SampleRealms, EveryLabelIsAGatewayHitTheGatewayServes) {
    testing::TempHome home;
    RegistryProcess server({"--realms", kSampleRealms.string()});
    testing::ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    testing::ScopedEnv gateway("VORN_GATEWAY_URL", server.base() + "/gw");
    const auto labels = sample_realm_labels();
    // Without this, an empty samples folder would leave the loop with nothing to check and the
    // test would pass.
    ASSERT_THAT(labels, ::testing::IsSupersetOf({"atlas", "lab", "orchard"}));
    for (const auto& label : labels) {
        // The bare label and the full address must lead to the same page.
        for (const std::string& input : {label, "vorn://" + label + ".vorn/"}) {
            SCOPED_TRACE(input);
            const ShellRun run = run_shell(shell_quote(NOLT_CLI_PATH) + " navigate " + shell_quote(input));
            ASSERT_EQ(run.exit_code, 0) << run.out;
            const Json result = Json::parse(run.out);
            EXPECT_EQ(result["hit"]["kind"], "gateway") << "a sample realm must be no compute, term or page";
            // A hit without a url gives "" here, and the assertion below then fails with a
            // message. That assertion also guards the later substr, which throws if the url is
            // shorter than the base.
            const std::string url = result["hit"].value("url", "");
            ASSERT_THAT(url, StartsWith(server.base())) << url;
            EXPECT_EQ(url, server.base() + "/gw/" + label + "/");
            // Cutting off the base leaves the path that raw_get expects, such as /gw/atlas/.
            const Answer page = raw_get(server.base(), url.substr(server.base().size()));
            EXPECT_EQ(page.status, 200);
            EXPECT_EQ(page.header("content-type"), kHtml);
            EXPECT_THAT(page.body, HasSubstr("<title>"));
        }
    }
}

// ./scripts/run hands the sample gateway to the browser unless the user
// chose a gateway, or none, already.
TEST(SampleRealms, LauncherSetsTheGatewayOnlyWhenUnset) {
    struct Case {
        const char* name;
        // Put into the command unquoted, because the shell has to split "-u VORN_GATEWAY_URL" into
        // two words.
        std::string env;                      // arguments to `env`
        std::optional<std::string> expected;  // nullopt = the sample gateway
    };
    // Unset and empty are different choices: only an unset variable is filled in, while an empty
    // one is passed on as it is.
    const std::vector<Case> cases = {
        {"unset", "-u VORN_GATEWAY_URL", std::nullopt},
        {"set by the user", "VORN_GATEWAY_URL=https://gw.example/", "https://gw.example/"},
        {"set to nothing", "VORN_GATEWAY_URL=", ""},
    };
    const std::string start = std::string(NOLT_SOURCE_DIR) + "/tools/nolt-registry/start.mjs";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The single quotes keep this shell from expanding the variables, so the sh started by the
        // launcher prints what it was given. ${VORN_GATEWAY_URL-unset}, without a colon, prints
        // "unset" only for a missing variable and keeps an empty one empty, so the two cannot be
        // confused.
        const ShellRun run = run_shell("env " + c.env + " node " + shell_quote(start) + " --binary " +
                                       shell_quote(NOLT_REGISTRY_SERVER_PATH) +
                                       " --gateway -- sh -c 'printf \"%s|%s\" \"$VORN_REGISTRY_URL\" "
                                       "\"${VORN_GATEWAY_URL-unset}\"' 2>/dev/null");
        ASSERT_EQ(run.exit_code, 0) << run.out;
        const auto bar = run.out.find('|');
        ASSERT_NE(bar, std::string::npos) << run.out;
        const std::string registry = run.out.substr(0, bar);
        const std::string gateway = run.out.substr(bar + 1);
        EXPECT_THAT(registry, ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+"));
        EXPECT_EQ(gateway, c.expected.value_or(registry + "/gw"));
    }
}

}  // namespace
}  // namespace nolt
