/*
 * Exercises the registry client over real loopback sockets: which requests it sends, how statuses,
 * oversized bodies and broken connections become error texts, and how a snapshot without computes
 * is completed from the compute list. Each network test starts a scripted LoopbackServer or the
 * sample registry process, points VORN_REGISTRY_URL at it, and then fetches; the server has to
 * come first because its address is known only once it runs. The select_computes tests work on
 * JSON text alone and hold the selective reader to the same verdict as the full decoders.
 */
#include "registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "defaults.h"
#include "http.h"
#include "loopback_http.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::Connection;
using ::testing::HasSubstr;
using testing::LoopbackServer;
using ::testing::Not;
using testing::RecordedRequest;
using testing::RegistryProcess;
using testing::ScopedEnv;

// Lists request targets in the order they were recorded, query string included, so a test can
// check the number and the order of requests in one comparison.
std::vector<std::string> targets(const LoopbackServer& server) {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
}

// ---- status texts -------------------------------------------------------------

struct StatusCase {
    long code;
    const char* text;
};

class StatusText : public ::testing::TestWithParam<StatusCase> {};

// The phrase comes from the client's own table, not from a server. A code without an entry keeps
// its number and gets a fixed placeholder, so 418 and 599 still produce a usable text.
TEST_P(StatusText, CodeAndStandardPhrase) { EXPECT_EQ(status_text(GetParam().code), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusText,
    ::testing::Values(StatusCase{404, "404 Not Found"}, StatusCase{503, "503 Service Unavailable"},
                      StatusCase{304, "304 Not Modified"}, StatusCase{203, "203 Non-Authoritative Information"},
                      StatusCase{308, "308 Permanent Redirect"}, StatusCase{413, "413 Content Too Large"},
                      StatusCase{422, "422 Unprocessable Content"}, StatusCase{425, "425 Too Early"},
                      StatusCase{451, "451 Unavailable For Legal Reasons"},
                      StatusCase{511, "511 Network Authentication Required"},
                      StatusCase{306, "306 <unknown status code>"}, StatusCase{418, "418 <unknown status code>"},
                      StatusCase{420, "420 <unknown status code>"}, StatusCase{599, "599 <unknown status code>"}));

// ---- request shape and status handling over a socket ----------------------

const char* kOneCompute =
    R"({"computes":[{"id":"c1","name":"garage","nodeId":"n1","image":"img","visibility":"public","class":"cpu","status":"available"}]})";

TEST(RegistryRequests, SnapshotAskedAtBasePathWithOnlyAcceptHeader) {
    LoopbackServer server([](const RecordedRequest&, Connection& c) { c.respond(200, kOneCompute); });
    // The address carries outer spaces, a sub-path and two trailing slashes. The spaces and
    // slashes must go and the path must stay, giving "/sub/dir/api/registry".
    ScopedEnv registry("VORN_REGISTRY_URL", " " + server.base() + "/sub/dir// ");
    auto snapshot = fetch_registry();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    // Fatal, since the first request is read right after it.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/sub/dir/api/registry");
    // The names are compared as a complete set, so a header that a library adds by default, such
    // as a user agent, would fail the test.
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) names.push_back(name);
    // Accept is ours; Host and "Connection: close" (the connection is the
    // request's own) are the transport's.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("host", "accept", "connection"));
    EXPECT_EQ(request.headers.at("accept"), "application/json");
    EXPECT_EQ(request.headers.at("connection"), "close");
}

TEST(RegistryRequests, ComputeListPathFollowsAvailableOnly) {
    LoopbackServer server([](const RecordedRequest&, Connection& c) { c.respond(200, kOneCompute); });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    ASSERT_TRUE(fetch_computes(true).has_value());
    ASSERT_TRUE(fetch_computes(false).has_value());
    // With the flag set the filter is a query parameter; without it the parameter is left off
    // altogether rather than sent as 0.
    EXPECT_EQ(targets(server),
              (std::vector<std::string>{"/api/registry/computes?available=1", "/api/registry/computes"}));
    EXPECT_EQ(server.requests()[0].headers.at("accept"), "application/json");
}

// The expected text starts with "registry" for the snapshot and "computes" for the list, so the
// flag decides both which function is called and which prefix is due.
struct FailingStatusCase {
    int status;
    bool snapshot;  // else the compute list
    std::string expected;
};

class RegistryStatus : public ::testing::TestWithParam<FailingStatusCase> {};

TEST_P(RegistryStatus, NonSuccessBecomesText) {
    const auto& c = GetParam();
    LoopbackServer server([&](const RecordedRequest&, Connection& conn) {
        // The body is a valid document, so nothing but the status can cause the failure. Integer
        // division picks out the 3xx codes (301 / 100 is 3) and gives them a Location; a client
        // that followed it would show up as a second request in the count below.
        conn.respond(c.status, R"({"computes":[]})", c.status / 100 == 3 ? "Location: /elsewhere\r\n" : "");
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    std::string error;
    if (c.snapshot) {
        auto r = fetch_registry();
        ASSERT_FALSE(r.has_value());
        error = r.error();
    } else {
        auto r = fetch_computes(false);
        ASSERT_FALSE(r.has_value());
        error = r.error();
    }
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(server.requests().size(), 1u) << "redirects are not followed, nothing is retried";
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryStatus,
                         ::testing::Values(FailingStatusCase{404, true, "registry HTTP 404 Not Found"},
                                           FailingStatusCase{503, true, "registry HTTP 503 Service Unavailable"},
                                           FailingStatusCase{304, true, "registry HTTP 304 Not Modified"},
                                           FailingStatusCase{301, true, "registry HTTP 301 Moved Permanently"},
                                           FailingStatusCase{420, true, "registry HTTP 420 <unknown status code>"},
                                           FailingStatusCase{599, true, "registry HTTP 599 <unknown status code>"},
                                           FailingStatusCase{500, false, "computes HTTP 500 Internal Server Error"},
                                           FailingStatusCase{404, false, "computes HTTP 404 Not Found"},
                                           FailingStatusCase{302, false, "computes HTTP 302 Found"}));

TEST(RegistryRequests, ErrorStatusIsAnsweredWithoutReadingItsBody) {
    // A 500 whose body never arrives: the status alone is the answer.
    LoopbackServer server([](const RecordedRequest&, Connection& c) {
        // One byte of an announced million is sent and the connection then stays open, so a client
        // that waited for the body would be stuck here. The phrase "Oops" must not appear in the
        // error, which is worded from the code alone.
        c.send("HTTP/1.1 500 Oops\r\nContent-Length: 1000000\r\n\r\n{");
        c.hold();
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto r = fetch_registry();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "registry HTTP 500 Internal Server Error");
}

// ---- completion from the compute list ---------------------------------------

struct CompletionCase {
    const char* name;
    std::string snapshot_body;
    // The status and body of the list are what the server would answer; in the case with computes
    // present they are never asked for.
    int list_status;
    std::string list_body;
    std::vector<std::string> expected_targets;
    std::string expected;  // encoded result, compact
};

class SnapshotCompletion : public ::testing::TestWithParam<CompletionCase> {};

// Runs the same server script through fetch_registry and fetch_registry_text, so the decoded value
// and the ready-made text cannot drift apart.
TEST_P(SnapshotCompletion, AtMostOneExtraRequest) {
    const auto& c = GetParam();
    LoopbackServer server([&](const RecordedRequest& r, Connection& conn) {
        if (r.target == "/api/registry") {
            conn.respond(200, c.snapshot_body);
        } else {
            // Anything but the snapshot path gets the list answer. A request to a wrong path is
            // therefore not refused here, but it does appear in the targets compared below.
            conn.respond(c.list_status, c.list_body);
        }
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto snapshot = fetch_registry();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    EXPECT_EQ(targets(server), c.expected_targets);
    EXPECT_EQ(encode(*snapshot), c.expected);

    // The text the command answers makes the same requests and says the same.
    auto text = fetch_registry_text();
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(text->text, c.expected);
    // The server has recorded both calls by now, so the expected targets are the case's list
    // written twice.
    std::vector<std::string> twice = c.expected_targets;
    twice.insert(twice.end(), c.expected_targets.begin(), c.expected_targets.end());
    EXPECT_EQ(targets(server), twice);
}

// The total here is 1 while the snapshot statistics say 7, so the result shows which document the
// numbers came from.
const std::string kListBody =
    R"({"registry":"list","computes":[{"id":"c9","name":"shop","nodeId":"n2","image":"i","visibility":"public","class":"gpu","status":"busy"}],"stats":{"total":1}})";
// The list entry as it looks after decoding and encoding: fields it did not give appear with
// defaults, such as an empty label, 0 replicas and a null lastSeen.
const std::string kCompletedCompute =
    R"({"id":"c9","name":"shop","nodeId":"n2","label":"","image":"i","visibility":"public","class":"gpu","backend":"","replicas":0,"freeSlots":0,"status":"busy","lastSeen":null})";
const std::string kSnapshotStats = R"("computeStats":{"total":7},"computeAvailableMs":42)";

// A successful list replaces the computes together with their statistics: the total goes from 7 to
// 1, and 42 becomes null because that list has no availableMs. If the list fails or cannot be
// decoded, the snapshot's 7 and 42 survive and the fetch still succeeds. The request is made for
// missing and for empty computes alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotCompletion,
    ::testing::Values(
        CompletionCase{
            "missing computes filled, absent availableMs replaces",
            "{\"registry\":\"snap\"," + kSnapshotStats + "}",
            200,
            kListBody,
            {"/api/registry", "/api/registry/computes"},
            R"({"registry":"snap","phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[)" +
                kCompletedCompute + R"(],"computeStats":{"total":1},"computeAvailableMs":null})"},
        CompletionCase{
            "empty computes filled",
            R"({"computes":[]})",
            200,
            R"({"computes":[],"availableMs":5})",
            {"/api/registry", "/api/registry/computes"},
            R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[],"computeStats":null,"computeAvailableMs":5})"},
        CompletionCase{
            "list failing keeps the snapshot",
            "{" + kSnapshotStats + "}",
            500,
            "{}",
            {"/api/registry", "/api/registry/computes"},
            R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[],)" +
                kSnapshotStats + "}"},
        CompletionCase{
            "list undecodable keeps the snapshot",
            "{" + kSnapshotStats + "}",
            200,
            "<html>",
            {"/api/registry", "/api/registry/computes"},
            R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[],)" +
                kSnapshotStats + "}"},
        CompletionCase{
            "computes present, no extra request",
            R"({"computes":[{"id":"c1","name":"garage","nodeId":"n1","image":"img","visibility":"public","class":"cpu","status":"available"}],)" +
                kSnapshotStats + "}",
            200,
            kListBody,
            {"/api/registry"},
            R"({"registry":null,"phase":null,"updatedAt":null,"peers":[],"nodes":[],"stats":null,"computes":[{"id":"c1","name":"garage","nodeId":"n1","label":"","image":"img","visibility":"public","class":"cpu","backend":"","replicas":0,"freeSlots":0,"status":"available","lastSeen":null}],)" +
                kSnapshotStats + "}"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "empty
        // computes filled" becomes "empty_computes_filled". Two names that differ in punctuation
        // alone would collide, and names must be unique within a suite.
        std::string name;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// ---- bodies: size limit -------------------------------------------------------

std::string padded_document(std::size_t size) {
    // Trailing spaces are allowed in JSON, so the document stays valid at any size from 2 up and
    // its length is the one thing that can get it refused.
    std::string body = "{}";
    body.resize(size, ' ');
    return body;
}

// The cases come in pairs, the limit itself and one byte more, which fixes the limit as inclusive.
// The chunked pair repeats this without an announced length, so the client has to count bytes as
// they arrive.
struct SizeCase {
    const char* name;
    std::size_t size;
    bool chunked;
    bool ok;
};

class BodyLimit : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BodyLimit, RefusesBodiesOverTheLimit) {
    const auto& c = GetParam();
    LoopbackServer server([&](const RecordedRequest&, Connection& conn) {
        const std::string body = padded_document(c.size);
        if (!c.chunked) {
            conn.respond(200, body);
            return;
        }
        // A chunk starts with its size in hexadecimal, so a body of 255 bytes would be announced
        // as "ff". Even a 64-bit size needs just 16 digits, two line-end bytes and the terminator,
        // which fits in 32.
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", body.size());
        conn.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        // The chain stops at the first send that fails. That is a normal end for the oversized
        // case, where the client may hang up before the body is through.
        conn.send(size_line) && conn.send(body) && conn.send("\r\n0\r\n\r\n");
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto r = fetch_computes(false);
    if (c.ok) {
        EXPECT_TRUE(r.has_value()) << r.error();
    } else {
        ASSERT_FALSE(r.has_value());
        // Compared with the shared constant, so a size refusal cannot be confused with a decoding
        // error or a dropped connection.
        EXPECT_EQ(r.error(), kBodyTooLargeError);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyLimit,
                         ::testing::Values(SizeCase{"exactly the limit", kMaxResponseBody, false, true},
                                           SizeCase{"one byte over", kMaxResponseBody + 1, false, false},
                                           SizeCase{"chunked at the limit", kMaxResponseBody, true, true},
                                           SizeCase{"chunked one byte over", kMaxResponseBody + 1, true, false}),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(BodyLimit, AnnouncedOversizeRefusedBeforeAnyBody) {
    // The length is announced but nothing follows: only the header check can end this early.
    LoopbackServer server([](const RecordedRequest&, Connection& c) {
        // The number is also larger than 32 bits can hold, so a length cut down to 32 bits would
        // not be recognised for what it is.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 40000000000\r\n\r\n");
        c.hold();
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto r = fetch_registry();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), kBodyTooLargeError);
}

// ---- transport failures ------------------------------------------------------

int closed_port() {
    // A port that was just free: nothing listens there any more.
    std::optional<LoopbackServer> server;
    // The server lives in an optional so that it can be shut down before the function returns. The
    // port has to be read before the reset, while there is still a server to ask.
    server.emplace([](const RecordedRequest&, Connection&) {});
    const int port = server->port();
    server.reset();
    return port;
}

class TransportFailure : public ::testing::TestWithParam<std::string> {};

// Covers a refused connection, schemes the client does not speak and addresses that do not parse.
// The exact wording is left open; what matters is that it is one line and cannot be taken for a
// status or decoding error.
TEST_P(TransportFailure, GivesTheClientsOwnOneLineText) {
    std::string base = GetParam();
    // "refused" is a marker, not an address: the port is picked at run time, so it cannot be
    // written in the list of values.
    if (base == "refused") base = "http://127.0.0.1:" + std::to_string(closed_port());
    ScopedEnv registry("VORN_REGISTRY_URL", base);
    for (auto error : {fetch_registry().error(), fetch_computes(true).error()}) {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Status errors contain "HTTP " as in "registry HTTP 404 Not Found", so its absence shows
        // that no status was reported.
        EXPECT_THAT(error, Not(HasSubstr("HTTP ")));
        EXPECT_NE(error, "error decoding response body");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransportFailure,
                         ::testing::Values("refused", "ftp://127.0.0.1", "file:///etc", "http://[::1",
                                           "not a url at all"));

// ---- against the sample registry tool --------------------------------------

struct ToolFaultCase {
    const char* name;
    std::vector<std::string> args;
    bool snapshot;
    // Transport texts are not fixed here, so an empty string switches the test to checking what
    // the text must not look like.
    std::string expected;  // "" = any transport text
};

class SampleRegistryFaults : public ::testing::TestWithParam<ToolFaultCase> {};

TEST_P(SampleRegistryFaults, ReportedAsTheirOwnFailure) {
    const auto& c = GetParam();
    // Started before the variable is set, because the tool's address is needed for it.
    RegistryProcess tool(c.args);
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    const std::string error = c.snapshot ? fetch_registry().error() : fetch_computes(false).error();
    if (c.expected.empty()) {
        EXPECT_FALSE(error.empty());
        // Matters for the cut bodies: a connection that ends early has to be reported as a
        // transport failure, not as a document that could not be decoded.
        EXPECT_NE(error, "error decoding response body");
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_THAT(error, Not(HasSubstr("HTTP ")));
    } else {
        EXPECT_EQ(error, c.expected);
    }
    // Stopped by hand to get at the exit code, and only after the fault was served, so a tool that
    // breaks while misbehaving is noticed too.
    EXPECT_EQ(tool.stop(), 0) << "the tool exits cleanly on SIGTERM";
}

// Without a fault path the snapshot and the list are both affected, as the paired cases show. The
// last case limits the fault to the list and reads the list directly.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRegistryFaults,
    ::testing::Values(ToolFaultCase{"garbage snapshot", {"--fault", "garbage"}, true, "error decoding response body"},
                      ToolFaultCase{"garbage list", {"--fault", "garbage"}, false, "error decoding response body"},
                      ToolFaultCase{"endless snapshot", {"--fault", "endless"}, true, std::string(kBodyTooLargeError)},
                      ToolFaultCase{"endless list", {"--fault", "endless"}, false, std::string(kBodyTooLargeError)},
                      ToolFaultCase{"cut snapshot", {"--fault", "cut"}, true, ""},
                      ToolFaultCase{"cut list", {"--fault", "cut"}, false, ""},
                      ToolFaultCase{
                          "status snapshot", {"--fault", "status=502"}, true, "registry HTTP 502 Bad Gateway"},
                      ToolFaultCase{"status list only",
                                    {"--fault", "status=429", "--fault-path", "/api/registry/computes"},
                                    false,
                                    "computes HTTP 429 Too Many Requests"}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(SampleRegistry, ServesTheSampleData) {
    RegistryProcess tool({});
    // MatchesRegex has to match the whole line, including its newline, so extra output before or
    // after the address fails.
    EXPECT_THAT(tool.first_line(), ::testing::MatchesRegex("listening on http://127\\.0\\.0\\.1:[0-9]+\n"));
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto snapshot = fetch_registry();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    auto all = fetch_computes(false);
    auto available = fetch_computes(true);
    ASSERT_TRUE(all.has_value()) << all.error();
    ASSERT_TRUE(available.has_value()) << available.error();

    EXPECT_EQ(snapshot->computes.size(), all->computes.size());
    // Strictly greater, so the sample data must keep at least one compute that is not available;
    // otherwise the filter would go untested.
    EXPECT_GT(all->computes.size(), available->computes.size());
    EXPECT_FALSE(available->computes.empty());
    for (const auto& c : available->computes) EXPECT_EQ(c.status, "available") << c.name;
    ASSERT_TRUE(snapshot->stats.has_value());
    // The statistics are kept as JSON text rather than as a parsed value, so they have to be
    // parsed before a key can be looked up.
    EXPECT_TRUE(Json::parse(snapshot->stats->text).contains("registeredComputes"));
    std::vector<std::string> names;
    for (const auto& c : all->computes) names.push_back(c.name);
    // garage and Garage are both expected, so names that differ only in case must stay separate
    // records.
    EXPECT_THAT(names, ::testing::IsSupersetOf({"garage", "Garage", "help", "9lives", "shop"}));
    // Tests that need an unregistered name use bakery, so adding it to the sample data would break
    // them.
    EXPECT_THAT(names, Not(::testing::Contains("bakery")));
}

TEST(SampleRegistry, SnapshotSucceedsWhileOnlyTheListFails) {
    testing::TempDir dir;
    const auto data = dir.path() / "registry.json";
    // With no entities the snapshot has no computes, which makes the client ask for the list, and
    // that is the one path set to fail. The phase and the 9 must come through untouched.
    testing::write_file(data, R"({"snapshot":{"phase":"3","computeAvailableMs":9},"entities":{}})");
    RegistryProcess tool({"--data", data.string(), "--fault", "status=500", "--fault-path", "/api/registry/computes"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto snapshot = fetch_registry();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    EXPECT_EQ(snapshot->phase, "3");
    EXPECT_TRUE(snapshot->computes.empty());
    EXPECT_EQ(snapshot->compute_available_ms, 9u);
}

TEST(SampleRegistry, SyntheticComputes) {
    RegistryProcess tool({"--computes", "250"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto snapshot = fetch_registry();
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
    // The number of records and the total in the statistics are checked separately, since the two
    // travel in different fields of the snapshot.
    EXPECT_EQ(snapshot->computes.size(), 250u);
    ASSERT_TRUE(snapshot->compute_stats.has_value());
    EXPECT_EQ(Json::parse(snapshot->compute_stats->text).at("total"), 250);
}

// ---- select_computes: the decoders' verdict, a few records kept -----------

std::string compute_json(const std::string& name, const std::string& extra = "") {
    // The extra text is put in as it is, just before the closing brace, so it has to begin with a
    // comma. The name is not escaped either and must not contain quotes or backslashes.
    return R"({"id":"c-)" + name + R"(","name":")" + name +
           R"(","nodeId":"n1","image":"img","visibility":"public","class":"cpu","status":"available")" + extra + "}";
}

const char* kNode = R"({"id":"n1","label":"Node","class":"edge","region":"eu","status":"online","lat":1.5,"lng":-2})";

// Bodies the decoders take, each of which the mutations below turn into many they refuse.
std::vector<std::string> selection_seeds() {
    // The seeds sit at the edges on purpose: 4294967295 is the largest unsigned 32-bit value, and
    // the last seed nests 255 arrays. The swaps below push each of these one step further, to
    // 4294967296 and 256.
    return {
        "{}",
        R"({"registry":"r","phase":null,"updatedAt":"t","peers":[)" + std::string(kNode) + R"(],"nodes":[)" + kNode +
            "," + kNode + R"(],"stats":{"a":[1,{"b":null}]},"computes":[)" + compute_json("garage") + "," +
            compute_json("chess", R"(,"label":"L","backend":"b","replicas":4,"freeSlots":4294967295,"lastSeen":null)") +
            R"(],"computeStats":[1,2.5,"x"],"computeAvailableMs":12,"unknown":{"deep":[[[]]]}})",
        R"({"computes":[)" + compute_json("Garage", R"(,"lastSeen":"2026-01-01T00:00:00Z","replicas":0)") + "]}",
        R"({"stats":"text","computeStats":true,"computeAvailableMs":null,"nodes":[],"peers":[]})",
        R"({"registry":null,"computes":[],"stats":{"deep":)" + std::string(255, '[') + std::string(255, ']') + "}}",
    };
}

// Edits that each break or bend one rule of the decoders.
std::vector<std::string> mutations(const std::string& body) {
    // The unchanged body goes first, so each seed is also tested as it stands.
    std::vector<std::string> out{body};
    // The replacements mostly keep the JSON well-formed and break one rule about its content. For
    // example, the name becomes the number 7 and its old text moves to a key "x", so just the type
    // of the name is wrong. Others repeat a key, drop a required one or change a number's form,
    // such as 4 to 4.0.
    const std::vector<std::pair<std::string, std::string>> swaps = {
        {R"("name":")", R"("name":7,"x":")"},
        {R"("image":"img",)", ""},
        {R"("region":"eu",)", ""},
        {R"("replicas":4)", R"("replicas":4.0)"},
        {R"("replicas":4)", R"("replicas":-4)"},
        {R"("freeSlots":4294967295)", R"("freeSlots":4294967296)"},
        {R"("lastSeen":null)", R"("lastSeen":3)"},
        {R"("lat":1.5)", R"("lat":"1.5")"},
        {R"("lng":-2)", R"("lng":null)"},
        {R"("phase":null)", R"("phase":2)"},
        {R"("computeAvailableMs":12)", R"("computeAvailableMs":-12)"},
        {R"("computeAvailableMs":12)", R"("computeAvailableMs":12.5)"},
        {R"("computes":[)", R"("computes":[1,)"},
        {R"("computes":[)", R"("computes":null,"c":[)"},
        {R"("nodes":[)", R"("nodes":{"x":[)"},
        {R"("id":"c-)", R"("id":"c-","id":"c-)"},
        {R"("unknown")", R"("unknown":1,"unknown")"},
        {R"("stats":{)", R"("stats":null,"stats":{)"},
        {R"("label":"L")", R"("label":null)"},
        {R"("status":"available")", R"("status":["available"])"},
        {"[[[]]]", "[[[{}]]]"},
        {std::string(255, '[') + std::string(255, ']'), std::string(256, '[') + std::string(256, ']')},
        {R"("registry":"r")", R"("registry":{})"},
    };
    for (const auto& [from, to] : swaps) {
        // Only the first occurrence is changed, and a seed without the text is passed over, so one
        // table can serve all seeds.
        if (const auto at = body.find(from); at != std::string::npos) {
            // Works on a fresh copy, so edits do not pile up and each result differs from the seed
            // in a single place.
            out.push_back(std::string(body).replace(at, from.size(), to));
        }
    }
    // A trailing space, a second document, an enclosing array, a missing last byte and the body
    // put in quotes test the frame around the document rather than its fields. Cutting the last
    // byte needs a body that is not empty, which holds for the seeds.
    out.push_back(body + " ");
    out.push_back(body + "{}");
    out.push_back("[" + body + "]");
    out.push_back(body.substr(0, body.size() - 1));
    out.push_back("\"" + body + "\"");
    // Every single byte removed from the small ones.
    if (body.size() < 400) {
        // One new body for each byte, which is why long seeds are left out. "{}" yields "}" and
        // "{"; longer seeds also lose commas, quotes and letters of keys.
        for (std::size_t i = 0; i < body.size(); ++i) out.push_back(std::string(body).erase(i, 1));
    }
    return out;
}

// Compares records by their encoded text, so a difference in a field such as label or lastSeen
// counts as well, not just one in the name.
std::vector<std::string> encoded(const std::vector<PublicCompute>& computes) {
    std::vector<std::string> out;
    for (const PublicCompute& compute : computes) out.push_back(encode(compute));
    return out;
}

TEST(SelectComputes, TakesAndRefusesExactlyTheBodiesTheDecodersDo) {
    // Picks every name, so the kept records must equal the decoder's full list and a record lost
    // on the way cannot be blamed on the filter.
    const ComputeFilter all = [](std::string_view) { return true; };
    std::size_t taken = 0;
    std::size_t refused = 0;
    for (const std::string& seed : selection_seeds()) {
        for (const std::string& body : mutations(seed)) {
            // Long bodies are cut to 300 bytes to keep failure output readable.
            SCOPED_TRACE(body.size() < 300 ? body : body.substr(0, 300));
            const auto snapshot = decode_registry_snapshot(body);
            const auto selected = select_computes(body, RegistryDocument::Snapshot, all);
            // Only the verdicts have to agree, not the error texts. It is fatal because the
            // comparison below reads both values.
            ASSERT_EQ(selected.has_value(), snapshot.has_value())
                << (snapshot ? "" : "decoder: " + snapshot.error())
                << (selected ? "" : " selection: " + selected.error());
            if (snapshot) {
                EXPECT_EQ(encoded(selected->kept), encoded(snapshot->computes));
                EXPECT_EQ(selected->total, snapshot->computes.size());
            }
            // The same body is read once more as a compute list, which has its own rules: what one
            // kind of document refuses, the other may take.
            const auto list = decode_computes_response(body);
            const auto listed = select_computes(body, RegistryDocument::Computes, all);
            ASSERT_EQ(listed.has_value(), list.has_value())
                << (list ? "" : "decoder: " + list.error()) << (listed ? "" : " selection: " + listed.error());
            if (list) {
                EXPECT_EQ(encoded(listed->kept), encoded(list->computes));
            }
            (snapshot ? taken : refused) += 1;
        }
    }
    // The corpus exercises both verdicts plenty.
    EXPECT_GT(taken, 20u);
    // Without these floors the test would also pass if the swaps stopped matching the seeds and
    // hardly any body were refused. The counts follow the snapshot verdict.
    EXPECT_GT(refused, 150u);
}

TEST(SelectComputes, KeepsOnlyWhatTheFilterPicksAndCountsEveryCompute) {
    // Nodes and statistics stand before the computes, so the selection has to get past them to
    // reach the records.
    std::string body = R"({"nodes":[)" + std::string(kNode) + R"(],"stats":{"big":"x"},"computes":[)";
    // Each record ends with a comma, which is valid only because garage is appended after the
    // loop.
    for (int i = 0; i < 50; ++i) body += compute_json("compute" + std::to_string(i)) + ",";
    body += compute_json("garage") + "," + compute_json("GARAGE", R"(,"replicas":2)") + "]}";
    const auto selected =
        select_computes(body, RegistryDocument::Snapshot, [](std::string_view name) { return name.size() == 6; });
    ASSERT_TRUE(selected) << selected.error();
    EXPECT_EQ(selected->total, 52u);
    ASSERT_EQ(selected->kept.size(), 2u);
    EXPECT_EQ(selected->kept[0].name, "garage");
    EXPECT_EQ(selected->kept[1].name, "GARAGE");
    // Shows that a kept record is decoded with its optional fields, and that the value belongs to
    // the second record, not the first.
    EXPECT_EQ(selected->kept[1].replicas, 2u);
}

TEST(RegistryRequests, ComputesOfASnapshotAreCompletedOnlyWhenItHasNone) {
    struct Case {
        const char* name;
        std::string snapshot;
        std::vector<std::string> targets;
        std::vector<std::string> kept;
    };
    const std::string list = R"({"computes":[)" + compute_json("garage") + "," + compute_json("chess") + "]}";
    // In the first case the snapshot has chess but no garage. Nothing is kept, yet the list is not
    // asked, although it does hold garage: what counts is whether the snapshot had any computes,
    // not whether the filter kept some. Only the truly empty snapshot leads to the second request.
    const std::vector<Case> cases = {
        {"none kept of some", R"({"computes":[)" + compute_json("chess") + "]}", {"/api/registry"}, {}},
        {"one kept", R"({"computes":[)" + compute_json("garage") + "]}", {"/api/registry"}, {"garage"}},
        {"none at all", R"({"computes":[]})", {"/api/registry", "/api/registry/computes"}, {"garage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&](const RecordedRequest& r, Connection& conn) {
            // The case's snapshot goes to the snapshot path and the shared list to any other, so a
            // needless second request would bring in a garage that the first case does not expect.
            conn.respond(200, r.target == "/api/registry" ? c.snapshot : list);
        });
        ScopedEnv env("VORN_REGISTRY_URL", server.base());
        // fetch_registry_computes delivers its result through a callback; run_blocking supplies
        // the fetch and the callback and returns the delivered value, so the test can read it in
        // line.
        const auto kept = run_blocking<std::expected<std::vector<PublicCompute>, std::string>>(
            [](const HttpFetch& fetch, Then<std::expected<std::vector<PublicCompute>, std::string>> done) {
                fetch_registry_computes(
                    fetch, [](std::string_view name) { return name == "garage"; }, done);
            });
        ASSERT_TRUE(kept) << kept.error();
        std::vector<std::string> names;
        for (const PublicCompute& compute : *kept) names.push_back(compute.name);
        EXPECT_EQ(names, c.kept);
        // The names alone would not prove the rule, since the last two cases both end with garage;
        // the recorded requests tell them apart.
        EXPECT_EQ(targets(server), c.targets);
    }
}

}  // namespace
}  // namespace nolt
