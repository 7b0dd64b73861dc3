// The total time-outs of the registry and badge requests. Each case waits
// out a full time-out, so each is its own CTest test and they run side by
// side; only the failure is asserted, never its timing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "badges.h"
#include "loopback_http.h"
#include "registry.h"
#include "test_support.h"

namespace nolt {
namespace {

using testing::Connection;
using ::testing::HasSubstr;
using testing::LoopbackServer;
using testing::RecordedRequest;
using testing::RegistryProcess;
using testing::ScopedEnv;

TEST(RegistryTimeout, SilentSnapshotFails) {
    RegistryProcess tool({"--fault", "delay=120"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto r = fetch_registry();
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error(), HasSubstr("timed out"));
}

TEST(RegistryTimeout, SilentComputeListFails) {
    RegistryProcess tool({"--fault", "delay=120"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto r = fetch_computes(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error(), HasSubstr("timed out"));
}

TEST(RegistryTimeout, StalledBodyFails) {
    // Headers and half a body, then nothing: the limit covers the body too.
    LoopbackServer server([](const RecordedRequest&, Connection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"computes\":[");
        c.hold();
    });
    ScopedEnv registry("VORN_REGISTRY_URL", server.base());
    auto r = fetch_registry();
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error(), HasSubstr("timed out"));
}

TEST(RegistryTimeout, SilentListWhileCompletingKeepsSnapshot) {
    testing::TempDir dir;
    const auto data = dir.path() / "registry.json";
    testing::write_file(data, R"({"snapshot":{"phase":"4"},"entities":{}})");
    RegistryProcess tool({"--data", data.string(), "--fault", "delay=120", "--fault-path", "/api/registry/computes"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto r = fetch_registry();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->phase, "4");
    EXPECT_TRUE(r->computes.empty());
}

TEST(RegistryTimeout, SilentBadgesFail) {
    RegistryProcess tool({"--fault", "delay=120"});
    ScopedEnv registry("VORN_REGISTRY_URL", tool.base());
    auto r = fetch_badges("garage");
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error(), HasSubstr("timed out"));
}

}  // namespace
}  // namespace nolt
