// nolt-cli as a user runs it: exit codes, stdout and stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "defaults.h"
#include "json.h"
#include "loopback_http.h"
#include "test_support.h"

namespace nolt {
namespace {

struct CliRun {
    int exit_code;
    std::string out;
    std::string err;
};

// Wraps `s` in single quotes, where the shell leaves every other character alone. A quote inside
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// string becomes '', so it still arrives as an operand.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Runs nolt-cli through the shell and waits for it to end. Standard output comes through the pipe
// and standard error goes to a file, which keeps the two apart and leaves only one stream to
// drain. The program inherits this process's environment, which is how the fixture's home and
// variables reach it.
CliRun run_cli(const std::vector<std::string>& args) {
    testing::TempDir dir;
    std::string command = shell_quote(NOLT_CLI_PATH);
    for (const std::string& arg : args) command += " " + shell_quote(arg);
    command += " 2>" + shell_quote((dir.path() / "err").string());
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // Waits for the command to end, so the error file is complete when it is read on the next
    // line. `dir`, which holds that file, lives until the result has been built.
    const int status = ::pclose(pipe);
    return {WEXITSTATUS(status), out, testing::read_file(dir.path() / "err")};
}

// Googletest builds a new fixture for each test, so names and settings saved in one are not seen
// by another. Within a test, successive runs share the home and find what earlier ones saved.
class CliTest : public ::testing::Test {
protected:
    testing::TempHome home;
    // No registry is reachable, so nothing leaves the machine.
    testing::ScopedEnv registry{"VORN_REGISTRY_URL", "http://127.0.0.1:9"};
    // Unset because the variable would win over the saved setting, which set-gateway changes and
    // the tests below read back through status.
    testing::ScopedEnv gateway{"VORN_GATEWAY_URL", std::nullopt};
};

// The codes keep two kinds of failure apart: 1 when a command ran and refused its input, 2 when
// the call itself was malformed (an unknown verb or command, a wrong operand count, arguments of
// the wrong shape).
TEST_F(CliTest, ExitCodesAndStreams) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        // An empty fragment is found in any text, so "" here or below means that the fragment
        // check asks nothing of that stream.
        std::string out_fragment;
        std::string err_fragment;
    };
    // 1e400 is beyond the range of a double. Inside a string the arguments still parse and the
    // command refuses the wallet text, giving 1; as a bare number the arguments themselves fail to
    // parse, giving 2.
    const std::vector<Case> cases = {
        {{"normalize", "  Garage  "}, 0, R"("display":"vorn://garage.vorn/")", ""},
        {{"call", "normalize_url", R"({"input":"ftp://files"})"}, 1, "", "unsupported scheme: ftp"},
        {{"call", "normalize_url"}, 2, "", "input"},
        {{"call", "list_computes", R"({"availableOnly":"true"})"}, 2, "", "availableOnly"},
        {{"call", "no_such_command"}, 2, "", "no_such_command"},
        {{"call", "browser_config"}, 2, "", "browser_config"},
        {{"call", "normalize_url", "{not json"}, 2, "", "not valid JSON"},
        {{"call", "normalize_url", "[1,2]"}, 2, "", "JSON object"},
        {{"normalize", "\xff\xfe"}, 2, "", "UTF-8"},
        {{"frobnicate"}, 2, "", "unknown verb"},
        {{}, 2, "", "missing verb"},
        {{"normalize"}, 2, "", "normalize takes 1 operand"},
        {{"--version"}, 0, "nolt-cli " + std::string(kVersion) + "\n", ""},
        {{"--help"}, 0, "call COMMAND", ""},
        {{"call", "unregister_term", R"({"term":"shop"})"},
         1,
         "",
         "Terms are network-owned — they cannot be unregistered from this machine."},
        // Once ended in an abort (exit 134) from an uncaught exception.
        {{"call", "light_wallet_save", R"({"json":"[1e400]"})"}, 1, "", "invalid wallet json: "},
        {{"call", "normalize_url", R"({"input":1e400})"}, 2, "", "not valid JSON"},
        {{"--help"}, 0, "remove-name LABEL", ""},
        {{"remove-name"}, 2, "", "remove-name takes 1 operand"},
        {{"remove-name", " \t "}, 1, "", "empty label"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        EXPECT_NE(run.out.find(c.out_fragment), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err_fragment), std::string::npos) << run.err;
        // A failed call must leave standard output empty, so that a script reading it never takes
        // an error for a result, and must say why in exactly one line.
        if (c.exit_code != 0) {
            EXPECT_TRUE(run.out.empty()) << run.out;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one-line error: " << run.err;
        }
    }
}

TEST_F(CliTest, ResultIsOneLineOfJsonUnlessPretty) {
    const CliRun plain = run_cli({"status"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    // The first line break is also the last character, so there is only one.
    EXPECT_EQ(plain.out.find('\n'), plain.out.size() - 1);
    const Json status = Json::parse(plain.out);
    EXPECT_EQ(status["product"], "NOLT");
    EXPECT_EQ(status["registryUrl"], "http://127.0.0.1:9");

    const CliRun pretty = run_cli({"--pretty", "status"});
    EXPECT_EQ(Json::parse(pretty.out), status);
    // The status object has nine keys, so a layout with one key to a line easily exceeds five
    // breaks.
    EXPECT_GT(std::count(pretty.out.begin(), pretty.out.end(), '\n'), 5);
}

// Each run is a process of its own, so the second one can only know the name from the saved file.
// The label is trimmed and lower-cased, the target trimmed.
TEST_F(CliTest, SetNameThenNamesListsIt) {
    const CliRun set = run_cli({"set-name", "  Garage ", "  node-7  "});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(Json::parse(set.out), Json::parse(R"([["garage","node-7"]])"));
    EXPECT_EQ(Json::parse(run_cli({"names"}).out), Json::parse(R"([["garage","node-7"]])"));
    // Nothing is left of this label after trimming, which makes it a refusal by the command (1),
    // not a usage error (2).
    const CliRun blank = run_cli({"set-name", "   ", "x"});
    EXPECT_EQ(blank.exit_code, 1);
    EXPECT_EQ(blank.err, "empty label\n");
}

TEST_F(CliTest, RemoveNameAnswersTheMapAfterTheChange) {
    ASSERT_EQ(run_cli({"set-name", "garage", "node-7"}).exit_code, 0);
    ASSERT_EQ(run_cli({"set-name", "shop", "node-9"}).exit_code, 0);
    const CliRun removed = run_cli({"remove-name", " Garage "});
    ASSERT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_EQ(Json::parse(removed.out), Json::parse(R"([["shop","node-9"]])"));
    // Removing a name that is already gone succeeds and answers the unchanged map, so the call can
    // be repeated.
    const CliRun absent = run_cli({"remove-name", "garage"});
    ASSERT_EQ(absent.exit_code, 0) << absent.err;
    EXPECT_EQ(Json::parse(absent.out), Json::parse(R"([["shop","node-9"]])"));
}

TEST_F(CliTest, SetGatewayThenSettingsAndStatusShowIt) {
    const CliRun set = run_cli({"set-gateway", "http://localhost:8080/gw"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(Json::parse(set.out)["gateway"], "http://localhost:8080/gw/");
    EXPECT_EQ(Json::parse(run_cli({"settings"}).out)["gateway"], "http://localhost:8080/gw/");
    const Json status = Json::parse(run_cli({"status"}).out);
    EXPECT_EQ(status["gateway"], "http://localhost:8080/gw/");

    const CliRun refused = run_cli({"set-gateway", "ftp://gw.test/"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err,
              "Enter the gateway as a web address that starts with https://, for example https://gateway.example/.\n");
    // An empty operand clears the setting. Settings then shows it as "", while status shows null,
    // as no gateway is in force.
    const CliRun cleared = run_cli({"set-gateway", ""});
    ASSERT_EQ(cleared.exit_code, 0) << cleared.err;
    EXPECT_EQ(Json::parse(cleared.out)["gateway"], "");
    EXPECT_TRUE(Json::parse(run_cli({"status"}).out)["gateway"].is_null());
}

// Three background loops of 15 runs each set a1 to c15, 3 × 15 = 45 different labels in one names
// file. If two processes read the same old map and both wrote it back, one label would vanish and
// the final count would fall short.
TEST_F(CliTest, ProcessesSettingNamesAtOnceLoseNothing) {
    const std::string command = "for w in a b c; do (for i in $(seq 1 15); do " + shell_quote(NOLT_CLI_PATH) +
                                " set-name \"$w$i\" o >/dev/null || echo failed; done) & done; wait";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 256> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    // `wait` without operands gives 0 whatever the loops did, so this only shows that the shell
    // ended well. A failed set-name shows up as "failed" in `out`, since only nolt-cli's own
    // output goes to /dev/null.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Json::parse(run_cli({"names"}).out).size(), 45u);
}

// The whole phrase must resolve without the registry: the address names nolt and only "tires" is
// left as the query.
TEST_F(CliTest, NavigateAnswersEvenWithTheRegistryDown) {
    const CliRun run = run_cli({"navigate", "hey nolt, find tires"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Json result = Json::parse(run.out);
    EXPECT_EQ(result["hit"]["kind"], "term");
    EXPECT_EQ(result["url"]["display"], "vorn://nolt.vorn/?q=tires");
}

// Starts nolt-cli against a server that leaves its request unanswered, waits until that request
// has arrived, sends SIGINT and checks how the process ended.
TEST_F(CliTest, InterruptEndsACallWaitingOnTheRegistryAtOnce) {
    // navigate too: it swallows registry failures, and an interrupt must not
    // come out as a result printed as if the registry were merely down.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"registry"}, {"navigate", "garage"}}) {
        SCOPED_TRACE(words[0]);
        testing::LoopbackServer silent([](const testing::RecordedRequest&, testing::Connection& c) { c.hold(); });
        // Hides the fixture's member of the same name and must be set before the spawn, which
        // hands the child the environment as it is then.
        testing::ScopedEnv registry("VORN_REGISTRY_URL", silent.base());
        std::vector<std::string> args = {NOLT_CLI_PATH};
        args.insert(args.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of `args`, which must therefore not change until
        // the process has been spawned.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // Spawned directly, not through run_cli(): `pid` is then nolt-cli itself and not a shell,
        // so the signal reaches it and the wait status is its own.
        ASSERT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&quiet);

        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A signal sent during start-up would prove nothing about a call in progress, so the test
        // waits for the request first. The ten seconds only bound a run in which none ever comes;
        // the assertion below then fails.
        while (silent.requests().empty() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(silent.requests().size(), 1u);
        ::kill(pid, SIGINT);
        // Far below the 12 s time-out the call would otherwise wait out.
        int status = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // With WNOHANG, waitpid answers 0 while the child still runs, so a child that ignores the
        // signal can't hang the test.
        while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // FAIL leaves the test at once, so the child has to be killed and reaped before it.
            FAIL() << "nolt-cli still running after SIGINT";
        }
        // Ended by the signal itself, as a shell expects of an interrupted program.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
    }
}

}  // namespace
}  // namespace nolt
