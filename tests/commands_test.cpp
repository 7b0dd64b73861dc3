/*
 * Drives `CommandHandler` the way a caller does, by command name and JSON arguments, and checks
 * the reply, its error kind and text, and when and on which executor it is produced. Most tests go
 * through `call_and_wait` with an executor that runs tasks in place; the timing tests swap in one
 * that holds tasks back or starts threads. State between calls lives in files under a `TempHome`,
 * so a test creates that before its first saving command. Lock tests seed a file first, then let a
 * forked process hold its lock while a command tries to write.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <deque>
#include <memory>
#include <thread>

#include "names.h"
#include "session_store.h"
#include "settings.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::ScopedEnv;

// Runs each task inside the executor call itself, on whichever thread posted it. A test using this
// handler needs no thread of its own, but cannot tell a synchronous command from an asynchronous
// one.
CommandHandler inline_handler() {
    return CommandHandler([](std::function<void()> task) { task(); });
}

// An executor that keeps its tasks until the test runs them, in any order.
// Continuations of staged commands arrive from the network thread.
class HeldTasks {
public:
    // The returned executor captures `this`, so the `HeldTasks` must outlive every handler and
    // pending request that could still post to it. Tests therefore declare it before the handler.
    Executor executor() {
        return [this](std::function<void()> task) {
            // Posts can come from the network thread while the test thread reads or removes tasks,
            // so every access to `tasks_` takes the mutex.
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            arrived_.notify_all();
        };
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    // Waits until `count` tasks are held.
    bool wait_for(std::size_t count) {
        // The predicate is checked before sleeping, so tasks that arrived earlier count as well.
        // The result is false if ten seconds pass first, which turns a lost continuation into a
        // failed assertion instead of a hang.
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return tasks_.size() >= count; });
    }
    // Runs the task held at `index` on this thread.
    void run(std::size_t index) {
        // The task is moved out under the lock and run after it is released. A task may post
        // another one through `executor()`, and doing that with the non-recursive mutex still held
        // would deadlock.
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            task = std::move(tasks_.at(index));
            // Erasing shifts later tasks down by one: after `run(1)` on two tasks, the remaining
            // one is at index 0 and the next arrival takes index 1.
            tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        task();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::function<void()>> tasks_;
};

// The two refusals are compared byte for byte with the command's answer, so a change of wording in
// the commands has to be made here too.
const std::string kRegisterRefusal =
    "You cannot register your own terms. Terms are granted by the public nolt registry "
    "(registry.vorn.network/registry).";
const std::string kUnregisterRefusal = "Terms are network-owned — they cannot be unregistered from this machine.";

struct CallCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the table and
    // made of letters, digits and underscores.
    std::string name;
    std::string command;
    Json args;
    CallErrorKind kind;
    std::string message;  // expected exactly for command failures, as a fragment otherwise
};

class CommandCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(CommandCallTest, RejectsOrFailsAsSpecified) {
    const CallCase& c = GetParam();
    const CallResult result = inline_handler().call_and_wait(c.command, c.args);
    // The streamed `dump(*result)` is evaluated only when the assertion fails, which is exactly
    // when a value exists to dereference.
    ASSERT_FALSE(result.has_value()) << dump(*result);
    EXPECT_EQ(result.error().kind, c.kind);
    if (c.kind == CallErrorKind::CommandFailed) {
        EXPECT_EQ(result.error().message, c.message);
    } else {
        EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
    }
}

// The rows separate argument checking from the command's own refusal. A null optional counts as
// absent and reaches the command, while a null required key is `InvalidArguments`. Names match by
// exact case and full length: the row with an embedded NUL passes the size 18 (13 letters and
// underscores, the NUL, 4 more letters), because without it the string would end at the NUL and
// name a real command.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandCallTest,
    ::testing::Values(
        CallCase{"RegisterWithTermOnly",
                 "register_term",
                 {{"term", "garage"}},
                 CallErrorKind::CommandFailed,
                 kRegisterRefusal},
        CallCase{"RegisterWithAllArgs",
                 "register_term",
                 {{"term", "nolt"}, {"handler", "shop"}, {"description", "d"}, {"origin", "o"}},
                 CallErrorKind::CommandFailed,
                 kRegisterRefusal},
        CallCase{"RegisterNullOptionalIsAbsent",
                 "register_term",
                 {{"term", "x"}, {"handler", nullptr}},
                 CallErrorKind::CommandFailed,
                 kRegisterRefusal},
        CallCase{"RegisterUnknownKeysIgnored",
                 "register_term",
                 {{"term", "x"}, {"extra", 5}},
                 CallErrorKind::CommandFailed,
                 kRegisterRefusal},
        CallCase{"RegisterWithoutTerm", "register_term", Json::object(), CallErrorKind::InvalidArguments,
                 "register_term"},
        CallCase{"RegisterMistypedOptional",
                 "register_term",
                 {{"term", "x"}, {"handler", 3}},
                 CallErrorKind::InvalidArguments,
                 "handler"},
        CallCase{"RegisterNullRequired", "register_term", {{"term", nullptr}}, CallErrorKind::InvalidArguments, "term"},
        CallCase{"Unregister", "unregister_term", {{"term", "shop"}}, CallErrorKind::CommandFailed, kUnregisterRefusal},
        CallCase{"UnregisterMistyped",
                 "unregister_term",
                 {{"term", true}},
                 CallErrorKind::InvalidArguments,
                 "unregister_term"},
        CallCase{"ArgsNotAnObject", "unregister_term", Json::array({"shop"}), CallErrorKind::InvalidArguments,
                 "unregister_term"},
        CallCase{
            "UnknownCommand", "Unregister_term", {{"term", "x"}}, CallErrorKind::UnknownCommand, "Unregister_term"},
        CallCase{"ComputesFlagMustBeBoolean",
                 "list_computes",
                 {{"availableOnly", "true"}},
                 CallErrorKind::InvalidArguments,
                 "availableOnly"},
        CallCase{"ComputesFlagRequired", "list_computes", Json::object(), CallErrorKind::InvalidArguments,
                 "availableOnly"},
        CallCase{"NormalizeBlank", "normalize_url", {{"input", "   "}}, CallErrorKind::CommandFailed, "empty address"},
        CallCase{"SetNameNeedsOrigin", "set_name", {{"label", "x"}}, CallErrorKind::InvalidArguments, "origin"},
        CallCase{"ConfigIsNotACommand", "browser_config", Json::object(), CallErrorKind::UnknownCommand,
                 "browser_config"},
        CallCase{"NameWithANulIsUnknown",
                 std::string("normalize_url\0junk", 18),
                 {{"input", "x"}},
                 CallErrorKind::UnknownCommand,
                 "not found"},
        CallCase{"RemoveNameNeedsLabel", "remove_name", {{"label", 3}}, CallErrorKind::InvalidArguments, "label"},
        CallCase{"SetGatewayNeedsUrl", "set_gateway", Json::object(), CallErrorKind::InvalidArguments, "url"},
        CallCase{"SetGatewayRefusesPlainHttpElsewhere",
                 "set_gateway",
                 {{"url", "http://gw.test/"}},
                 CallErrorKind::CommandFailed,
                 "A gateway over plain http:// is allowed only on this computer (localhost, 127.0.0.1 or [::1]); use "
                 "https:// for any other host."},
        CallCase{"SetLiveRealmTabsNeedsACountAsText",
                 "set_live_realm_tabs",
                 {{"count", 4}},
                 CallErrorKind::InvalidArguments,
                 "count"},
        CallCase{"SetLiveRealmTabsRefusesZero",
                 "set_live_realm_tabs",
                 {{"count", "0"}},
                 CallErrorKind::CommandFailed,
                 "Live realm tabs must be a whole number from 1 to 32."}),
    [](const auto& info) { return info.param.name; });

TEST(CommandHandler, UnregisterRefusalIsSeventyTwoCharacters) {
    std::size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The long
    // dash takes three bytes but adds one to the count, so the text is 72 characters in 74 bytes.
    for (unsigned char ch : kUnregisterRefusal) chars += (ch & 0xC0) != 0x80;
    EXPECT_EQ(chars, 72u);
}

TEST(CommandHandler, AsyncRepliesArriveFromTheExecutorInAnyOrder) {
    // An executor that holds tasks back lets the test run them in reverse order.
    HeldTasks held;
    // Both calls only queue their first stage here. The queue then goes [first, second], [first],
    // [first, second's continuation], [first], and so on, which is what the indexes passed to
    // `run` follow.
    const CommandHandler handler(held.executor());
    // No registry listens there, so the term list answers at once with the built-in term.
    ScopedEnv registry("VORN_REGISTRY_URL", "http://127.0.0.1:9");
    std::vector<int> order;
    // `ASSERT_TRUE` inside the callback leaves only the callback. A failed first call would then
    // also show up as a missing 1 in `order`.
    handler.call("list_terms", Json::object(), [&](CallResult r) {
        ASSERT_TRUE(r.has_value());
        order.push_back(1);
    });
    handler.call("list_terms", Json::object(), [&](CallResult) { order.push_back(2); });
    ASSERT_EQ(held.size(), 2u);
    EXPECT_TRUE(order.empty()) << "asynchronous commands must not reply before their task runs";
    held.run(1);  // the second call starts its request...
    // Waits for two tasks, not one, because the first call's untouched task is still in the queue
    // and would satisfy a count of one.
    ASSERT_TRUE(held.wait_for(2)) << "the request's continuation never came back to the executor";
    EXPECT_TRUE(order.empty()) << "a staged command replied before its continuation ran";
    held.run(1);  // ...and answers from its continuation
    held.run(0);
    // The first call now goes through the same two steps alone, so its continuation is at index 0.
    ASSERT_TRUE(held.wait_for(1));
    held.run(0);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(CommandHandler, SyncCommandsReplyBeforeCallReturns) {
    bool replied = false;
    // This executor fails the test if it is used at all, so the reply below can only have been
    // made on the calling thread.
    const CommandHandler handler([](std::function<void()>) { FAIL() << "sync command reached the executor"; });
    handler.call("unregister_term", {{"term", "x"}}, [&](CallResult) { replied = true; });
    EXPECT_TRUE(replied);
}

// A command's mode decides which thread does its work: synchronous ones occupy the caller until
// they reply. Moving a command between these lists therefore changes what can block the window.
TEST(CommandHandler, ModesFollowTheCommandTable) {
    const CommandHandler handler = inline_handler();
    for (const std::string name : {"navigate", "list_terms", "parse_term", "detect_term", "realm_badges",
                                   "list_computes", "registry_snapshot", "list_names"}) {
        EXPECT_EQ(handler.mode_of(name), CommandMode::Async) << name;
    }
    for (const std::string name :
         {"set_name", "remove_name", "normalize_url", "register_term", "browser_status", "unregister_term",
          "light_wallet_info", "light_wallet_load", "light_wallet_save", "light_wallet_wipe", "light_wallet_reveal",
          "get_settings", "set_gateway", "set_live_realm_tabs"}) {
        EXPECT_EQ(handler.mode_of(name), CommandMode::Sync) << name;
    }
    // An unknown name yields `nullopt` rather than a default mode.
    EXPECT_EQ(handler.mode_of("browser_config"), std::nullopt);
}

TEST(CommandHandler, ListNamesReadsTheMapOffTheCallingThread) {
    testing::TempHome home;
    // Seeds the map through a separate inline handler, so that the task counted below belongs to
    // `list_names` alone.
    ASSERT_TRUE(inline_handler().call_and_wait("set_name", {{"label", "garage"}, {"origin", "node-7"}}));
    std::vector<std::function<void()>> held;
    const CommandHandler handler([&held](std::function<void()> task) { held.push_back(std::move(task)); });
    // An empty optional means that no reply has come yet; a reply that is an error would still
    // fill it.
    std::optional<CallResult> answer;
    handler.call("list_names", Json::object(), [&answer](CallResult result) { answer = std::move(result); });
    ASSERT_EQ(held.size(), 1u) << "list_names must run as a task of the executor";
    EXPECT_FALSE(answer) << "no reply before the task runs";
    held[0]();
    ASSERT_TRUE(answer && answer->has_value());
    // The names come back as an array of [label, origin] pairs, not as an object keyed by label.
    EXPECT_EQ(as_json(**answer), Json::parse(R"([["garage","node-7"]])"));
}

// Another process holding the name map's lock from the moment this returns
// until `hold` has passed (or for ever); killed and reaped by the destructor.
class LockHolder {
public:
    // Returns only once the lock is really held, using a pipe as the signal: the child writes one
    // byte after `flock` succeeds, and the parent waits for that byte. Without this handshake a
    // command could run before the child had the lock, and the test would pass or fail by timing.
    LockHolder(const std::filesystem::path& lock, std::optional<std::chrono::milliseconds> hold) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Only calls that are safe after a fork of a threaded process.
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            // The child leaves with `_exit`, which skips the exit handlers and stdio buffers it
            // inherited from the test process. The descriptor stays open on purpose, since the
            // lock lasts as long as it does.
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            (void)::write(ready[1], "x", 1);
            if (!hold) {
                for (;;) ::pause();
            }
            // Splits the milliseconds into whole seconds and a nanosecond rest below one second,
            // as `nanosleep` requires: 600 ms gives 0 s and 600000000 ns, 1500 ms gives 1 s and
            // 500000000 ns.
            const timespec wait{static_cast<time_t>(hold->count() / 1000),
                                static_cast<long>(hold->count() % 1000) * 1000000};
            ::nanosleep(&wait, nullptr);
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        // The parent has already closed its own write end, so a child that exits without the lock
        // leaves no writer and `read` returns 0 instead of blocking.
        const bool locked = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!locked) throw std::runtime_error("the holder could not take the lock");
    }
    // Killing the child closes its descriptor, and with that the lock is released. A child that
    // has already finished its wait remains a zombie until `waitpid`, so its pid cannot have been
    // reused by then.
    ~LockHolder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would kill and reap the same pid a second time.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    // A fully constructed holder has a real child here. The destructor does not run if the
    // constructor throws, so it does not see -1, which `kill` would take as every process it may
    // signal.
    pid_t pid_ = -1;
};

TEST(CommandHandler, TheWindowGivesUpOnAHeldNamesLockWithinASecond) {
    testing::TempHome home;
    ASSERT_TRUE(inline_handler().call_and_wait("set_name", {{"label", "garage"}, {"origin", "node-7"}}));
    const std::filesystem::path file = names_file();
    // `+=` appends to the file name itself, giving a sibling of the names file; `/=` would make a
    // path below it.
    const std::filesystem::path lock = std::filesystem::path(file) += ".lock";
    const std::string locked = "names file " + file.string() + ": " + lock.string() + " is locked by another process";
    // The executor is the same as that of `inline_handler`; what differs is
    // `main_thread_services()`, which brings the shorter patience with a held lock.
    const CommandHandler window([](std::function<void()> task) { task(); }, main_thread_services());
    struct Case {
        std::string name;
        std::string command;
        Json args;
    };
    const std::vector<Case> cases = {
        {"set_name", "set_name", {{"label", "shop"}, {"origin", "node-9"}}},
        {"remove_name", "remove_name", {{"label", "garage"}}},
    };
    // Taken after the seeding call, which needs the same lock, and held until the test ends, so
    // waiting longer cannot make either command succeed.
    const LockHolder holder(lock, std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A steady clock, so that an adjustment of the system time cannot distort the measured
        // wait.
        const auto started = std::chrono::steady_clock::now();
        const CallResult result = window.call_and_wait(c.command, c.args);
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(result.has_value()) << dump(*result);
        EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
        EXPECT_EQ(result.error().message, locked);
        // The bound is twice the second in the test's name, leaving room for a slow machine.
        EXPECT_LT(waited, std::chrono::seconds(2)) << "the window's main thread waited too long";
    }
    // Neither refused command changed the map. The holder still has the lock at this point, so
    // loading the names has to work without it.
    EXPECT_EQ(load_names(), (NameMap{{"garage", "node-7"}}));
}

// The kept tabs through the commands: saved, loaded as saved, refused over
// the bounds, and gone the moment restoring is turned off.
TEST(CommandHandler, TheSessionCommandsKeepTheTabsUntilRestoringIsTurnedOff) {
    testing::TempHome home;
    // `historyIndex` counts from zero, so 1 is the last valid value for a history of two entries.
    const Json session = {{"version", 1},
                          {"active", 0},
                          {"tabs", Json::array({Json{{"title", "Help"},
                                                     {"displayUrl", "vorn://help.vorn/"},
                                                     {"input", "help"},
                                                     {"historyIndex", 1},
                                                     {"history", Json::array({"home", "help"})}}})}};
    // The session travels as JSON text inside a string argument, not as a nested object.
    const CallResult saved = inline_handler().call_and_wait("save_session", {{"json", session.dump()}});
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    const CallResult loaded = inline_handler().call_and_wait("load_session", Json::object());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(as_json(*loaded)["session"], session);
    EXPECT_EQ(as_json(*loaded)["restore"], true);

    // Only the index changes, to 7 against a list whose last index is 1, so the refusal can have
    // no other cause.
    Json too_many = session;
    too_many["tabs"][0]["historyIndex"] = 7;
    const CallResult refused = inline_handler().call_and_wait("save_session", {{"json", too_many.dump()}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message.find("`historyIndex` is outside its list"), std::string::npos);

    const CallResult off = inline_handler().call_and_wait("set_restore_tabs", {{"restore", false}});
    ASSERT_TRUE(off.has_value()) << off.error().message;
    EXPECT_EQ(as_json(*off)["restoreTabs"], false);
    // The file is gone as soon as `set_restore_tabs` has answered, before another load or save
    // could have removed it.
    EXPECT_FALSE(std::filesystem::exists(session_file()));
    // A missing session is a normal answer with a null `session`, not a failure.
    const CallResult fresh = inline_handler().call_and_wait("load_session", Json::object());
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(as_json(*fresh)["session"].is_null());
}

TEST(CommandHandler, SetGatewayAnswersTheSettingsGetSettingsReads) {
    testing::TempHome home;
    // A value inherited from the developer's shell would appear as `environmentGateway` and break
    // the comparison with `expected`.
    ScopedEnv gateway("VORN_GATEWAY_URL", std::nullopt);
    const CallResult saved = inline_handler().call_and_wait("set_gateway", {{"url", " HTTPS://GW.test/realms "}});
    ASSERT_TRUE(saved.has_value()) << saved.error().message;
    const Json expected = {{"gateway", "https://gw.test/realms/"},
                           {"environmentGateway", nullptr},
                           {"restoreTabs", true},
                           {"settingsPath", settings_file().string()},
                           {"problem", nullptr},
                           {"liveRealmTabs", kDefaultLiveRealmTabs}};
    EXPECT_EQ(as_json(*saved), expected);
    const CallResult read = inline_handler().call_and_wait("get_settings", Json::object());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(as_json(*read), expected);

    ScopedEnv variable("VORN_GATEWAY_URL", " https://env.test ");
    const CallResult overridden = inline_handler().call_and_wait("get_settings", Json::object());
    ASSERT_TRUE(overridden.has_value());
    // The variable's text is trimmed but gets no closing slash, and it is reported beside the
    // saved gateway, which keeps its own value.
    EXPECT_EQ(as_json(*overridden)["environmentGateway"], "https://env.test");
    EXPECT_EQ(as_json(*overridden)["gateway"], "https://gw.test/realms/");
}

TEST(CommandHandler, TheWindowGivesUpOnAHeldSettingsLockWithinASecond) {
    testing::TempHome home;
    ASSERT_TRUE(inline_handler().call_and_wait("set_gateway", {{"url", "https://gw.test/"}}));
    const std::filesystem::path lock = std::filesystem::path(settings_file()) += ".lock";
    const CommandHandler window([](std::function<void()> task) { task(); }, main_thread_services());
    // As with the names lock, the holder starts after the first `set_gateway`, which has to take
    // this lock to save.
    const LockHolder holder(lock, std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    const CallResult result = window.call_and_wait("set_gateway", {{"url", "https://other.test/"}});
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.has_value()) << dump(*result);
    EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
    EXPECT_EQ(result.error().message,
              "settings file " + settings_file().string() + ": " + lock.string() + " is locked by another process");
    EXPECT_LT(waited, std::chrono::seconds(2)) << "the window's main thread waited too long";
    // Reads the settings directly rather than through a command, to show that the refused call
    // left the first address in place.
    EXPECT_EQ(read_settings().settings.gateway, "https://gw.test/");
}

TEST(CommandHandler, TheCommandLineWaitsOutABriefHolderOfTheNamesLock) {
    // The holder lets go after 600 ms: longer than the window waits, well
    // within the patience of a handler that sets no wait of its own.
    testing::TempHome home;
    ASSERT_TRUE(inline_handler().call_and_wait("set_name", {{"label", "garage"}, {"origin", "node-7"}}));
    const std::filesystem::path lock = std::filesystem::path(names_file()) += ".lock";
    // The constructor returns only after the lock is taken, so the next call is sure to meet it
    // and has to wait out most of the 600 ms.
    const LockHolder holder(lock, std::chrono::milliseconds(600));
    const CallResult result = inline_handler().call_and_wait("set_name", {{"label", "shop"}, {"origin", "node-9"}});
    ASSERT_TRUE(result.has_value()) << result.error().message;
    // Both entries must be there: the delayed write adds to the map and does not replace it.
    EXPECT_EQ(load_names(), (NameMap{{"garage", "node-7"}, {"shop", "node-9"}}));
}

TEST(CommandHandler, EveryCommandHasAUniqueName) {
    std::set<std::string_view> names;
    for (const CommandSpec& spec : command_table()) {
        // `insert` returns false in `second` when the name is already in the set, and the message
        // then gives the duplicate.
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    }
}

TEST(CommandHandler, AThrowingCommandFailsWithItsTextAndIsLogged) {
    std::vector<std::pair<std::string, std::string>> logged;
    PlatformServices platform;
    // `light_wallet_reveal` reaches this service, which makes it a handy way to raise an exception
    // from within a real command.
    platform.open_folder = [](const std::string&) -> std::expected<void, std::string> {
        throw std::runtime_error("opener exploded");
    };
    platform.report_fault = [&logged](std::string_view command, std::string_view what) {
        // Builds strings from the views, because the text they point to need not outlive this
        // call.
        logged.emplace_back(command, what);
    };
    testing::TempHome home;
    const CommandHandler handler([](std::function<void()> task) { task(); }, platform);
    const CallResult result = handler.call_and_wait("light_wallet_reveal", Json::object());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
    // The caller gets the exception's text with the command's name in front, while the log
    // receives name and bare text as two separate values.
    EXPECT_EQ(result.error().message, "command light_wallet_reveal failed: opener exploded");
    EXPECT_EQ(logged, (std::vector<std::pair<std::string, std::string>>{{"light_wallet_reveal", "opener exploded"}}));
    // The handler goes on answering.
    EXPECT_TRUE(handler.call_and_wait("browser_status", Json::object()).has_value());
}

TEST(CommandHandler, AnOutOfRangeNumberInAWalletIsAnErrorText) {
    testing::TempHome home;
    // 1e400 is well-formed JSON but exceeds the largest double, about 1.8e308. It therefore tests
    // the number's range rather than the syntax, and must still end as an error text instead of an
    // escaping exception.
    const CallResult result = inline_handler().call_and_wait("light_wallet_save", {{"json", "[1e400]"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
    EXPECT_TRUE(result.error().message.starts_with("invalid wallet json: ")) << result.error().message;
}

TEST(JsonText, DeepNestingIsRefusedWhereverItSits) {
    // Ordered objects copy their values recursively when they grow, so a
    // deep value followed by another key would exhaust the stack.
    const auto nest = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The enclosing object counts as a level. With the limit at 512, the third text has 512 arrays
    // inside one object, 513 levels in all, and is the smallest that must be refused.
    for (const std::string& text :
         {nest(300000), "{\"junk\":" + nest(300000) + ",\"input\":\"x\"}", "{\"a\":" + nest(kMaxJsonDepth) + "}"}) {
        const auto parsed = parse_json(text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), "nesting deeper than 512 levels");
    }
    // One array fewer lands exactly on the limit and is accepted. The key after the deep value
    // makes the object grow while holding it.
    EXPECT_TRUE(parse_json("{\"a\":" + nest(kMaxJsonDepth - 1) + ",\"b\":1}"));
}

TEST(CommandHandler, AsyncTasksKeepOnlyTheArgumentsTheCommandTakes) {
    // The task's copy holds only what the command reads, never the rest of
    // what the page sent.
    Json args = {{"input", "garage -> tires"}, {"junk", std::string(1 << 20, 'x')}};
    // The held executor keeps the task waiting while the caller's arguments are replaced, so the
    // task can only work from its own copy.
    HeldTasks held;
    const CommandHandler handler(held.executor());
    ScopedEnv registry("VORN_REGISTRY_URL", "http://127.0.0.1:9");
    std::optional<CallResult> answer;
    handler.call("parse_term", args, [&answer](CallResult result) { answer = std::move(result); });
    args = Json();  // the caller's object is gone before the task runs
    ASSERT_EQ(held.size(), 1u);
    // The first run starts the request, which fails, and the second runs the continuation;
    // `parse_term` still answers without a registry.
    held.run(0);
    ASSERT_TRUE(held.wait_for(1));
    held.run(0);
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_EQ(as_json(**answer)["parsed"]["term"], "garage");
}

TEST(CommandHandler, EveryStagedCommandIsAsynchronous) {
    for (const CommandSpec& spec : command_table()) {
        // A staged body may answer from a later continuation, after `call` has returned, which a
        // synchronous command's caller does not expect.
        if (std::holds_alternative<StagedBody>(spec.body)) {
            EXPECT_EQ(spec.mode, CommandMode::Async) << spec.name;
        }
    }
}

// Staged bodies of a test's own, fed by a fetch that fails at once (no
// registry listens on port 9). An executor task may still be winding down
// after its call answered: every handler, its table and the executor's
// threads live until the test ends, and the threads are joined then.
class StagedCommands : public ::testing::Test {
protected:
    // Runs `body` as the sole command of a fresh handler and blocks until it answers. Each call
    // gets its own table and handler, so one test can try several bodies without them affecting
    // each other.
    CallResult call(StagedBody body) {
        auto& table = tables_.emplace_back(
            std::vector<CommandSpec>{CommandSpec{"staged", CommandMode::Async, {}, std::move(body)}});
        PlatformServices platform;
        platform.report_fault = [this](std::string_view command, std::string_view what) {
            // Faults are reported from executor threads, while the test thread reads the list
            // through `faults()`.
            std::lock_guard lock(mutex_);
            faults_.emplace_back(command, what);
        };
        // Each task notes that it runs on the executor.
        const auto& handler = handlers_.emplace_back(std::make_unique<CommandHandler>(
            [this](std::function<void()> task) {
                // Guards the list against a continuation posted from the network thread while
                // another thread is being added. The new thread runs its task without this lock.
                std::lock_guard lock(mutex_);
                threads_.emplace_back([task = std::move(task)] {
                    on_executor = true;
                    task();
                });
            },
            platform, table));
        return handler->call_and_wait("staged", Json::object());
    }
    // Joins in rounds, because a task still finishing may cause another thread to be added. Each
    // round swaps the list out and joins without the mutex, which the running tasks may need in
    // order to end. It happens here, before the fixture's members are destroyed, since those tasks
    // use them.
    void TearDown() override {
        for (;;) {
            std::vector<std::thread> running;
            {
                std::lock_guard lock(mutex_);
                running.swap(threads_);
            }
            if (running.empty()) break;
            for (std::thread& thread : running) thread.join();
        }
    }
    std::vector<std::pair<std::string, std::string>> faults() {
        std::lock_guard lock(mutex_);
        return faults_;
    }

    // Thread-local, so it is true only on threads started by this fixture's executor and stays
    // false on the test and network threads.
    static inline thread_local bool on_executor = false;
    static HttpGet unreachable() { return HttpGet{"http://127.0.0.1:9/", std::chrono::seconds(5), {}}; }

private:
    // A deque does not move its elements when it grows at the end, so a table given to an earlier
    // handler keeps its address. Being declared before `handlers_`, the tables are also destroyed
    // after the handlers.
    std::deque<std::vector<CommandSpec>> tables_;
    std::deque<std::unique_ptr<CommandHandler>> handlers_;
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<std::pair<std::string, std::string>> faults_;
};

TEST_F(StagedCommands, TheContinuationRunsOnTheExecutorAndAnswers) {
    const CallResult result = call([](const CommandArgs&, const PlatformServices&, const CallStages& stages) {
        // `finish` is captured by copy, because `stages` is a reference and the continuation runs
        // after the body has returned.
        stages.fetch(unreachable(), [finish = stages.finish](HttpOutcome outcome) {
            finish(Json{{"onExecutor", on_executor}, {"failed", !outcome.has_value()}});
        });
    });
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(as_json(*result), (Json{{"onExecutor", true}, {"failed", true}}));
}

TEST_F(StagedCommands, AThrowingStageFailsTheCallAndIsLogged) {
    struct Case {
        const char* name;
        StagedBody body;
    };
    const Case cases[] = {
        {"first stage", [](const CommandArgs&, const PlatformServices&,
                           const CallStages&) { throw std::runtime_error("stage fault"); }},
        {"continuation",
         [](const CommandArgs&, const PlatformServices&, const CallStages& stages) {
             // Here the first stage returns normally and the exception comes from a later task, so
             // the first stage's own error handling cannot catch it.
             stages.fetch(unreachable(), [](HttpOutcome) { throw std::runtime_error("stage fault"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult result = call(c.body);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
        EXPECT_EQ(result.error().message, "command staged failed: stage fault");
    }
    // Expects one fault per case, in order. No thread has been joined yet, so this also requires a
    // fault to be logged before its call is answered.
    EXPECT_EQ(faults(),
              (std::vector<std::pair<std::string, std::string>>{{"staged", "stage fault"}, {"staged", "stage fault"}}));
}

TEST_F(StagedCommands, OnlyTheFirstAnswerCountsAndSilenceIsAnAnswerToo) {
    struct Case {
        const char* name;
        StagedBody body;
        std::optional<Json> value;  // nullopt: the "no answer" failure
    };
    const Case cases[] = {
        {"answers twice",
         [](const CommandArgs&, const PlatformServices&, const CallStages& stages) {
             stages.finish(Json("first"));
             // The second answer must be ignored quietly: it may not replace the first or fail the
             // call.
             stages.finish(Json("second"));
         },
         Json("first")},
        {"drops its continuation",
         [](const CommandArgs&, const PlatformServices&, const CallStages& stages) {
             // The continuation runs and is dropped without calling `finish`. The call must then
             // fail with "no answer", since `call_and_wait` would otherwise block for ever.
             stages.fetch(unreachable(), [](HttpOutcome) {});
         },
         std::nullopt},
        {"never starts anything", [](const CommandArgs&, const PlatformServices&, const CallStages&) {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult result = call(c.body);
        if (c.value) {
            ASSERT_TRUE(result.has_value()) << result.error().message;
            EXPECT_EQ(as_json(*result), *c.value);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, "command staged failed: no answer");
        }
    }
}

}  // namespace
}  // namespace nolt
