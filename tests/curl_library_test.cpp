// libcurl opened on first use: the process's one library, and the failures
// of a soname that is missing or is not libcurl.
#include "curl_library.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nolt {
namespace {

TEST(CurlLibrary, OpensOnceAndWorks) {
    const auto first = curl_library();
    ASSERT_TRUE(first.has_value()) << first.error();
    // The same table from every thread, opened once.
    std::vector<const CurlLibrary*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        threads.emplace_back([&slot] {
            if (const auto library = curl_library()) slot = *library;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const CurlLibrary* library : seen) EXPECT_EQ(library, *first);
    // Its entry points are libcurl's: a handle is made, set and freed.
    const CurlLibrary& curl = **first;
    CURL* handle = curl.easy_init();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(curl.easy_setopt(handle, CURLOPT_URL, "http://127.0.0.1/"), CURLE_OK);
    curl.easy_cleanup(handle);
    EXPECT_EQ(std::string(curl.easy_strerror(CURLE_OK)), "No error");
}

TEST(CurlLibrary, RefusesWhatIsNotLibcurl) {
    struct Case {
        const char* name;
        const char* soname;
        std::string expected_text;
    };
    const Case cases[] = {
        {"missing library", "libnolt-no-such-library.so.9", "cannot open libnolt-no-such-library.so.9"},
        {"library without libcurl's entry points", "libz.so.1", "libz.so.1 has no curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = open_curl_library(c.soname);
        ASSERT_FALSE(opened.has_value());
        EXPECT_NE(opened.error().find(c.expected_text), std::string::npos) << opened.error();
    }
}

}  // namespace
}  // namespace nolt
