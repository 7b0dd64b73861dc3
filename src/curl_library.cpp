#include "curl_library.h"

#include <dlfcn.h>

namespace nolt {

namespace {

constexpr const char* kSoname = "libcurl.so.4";

// Each field with the name libcurl exports it under.
template <class F>
void look_up(void* library, const char* name, F& field, std::string& missing) {
    field = reinterpret_cast<F>(dlsym(library, name));
    if (field == nullptr && missing.empty()) missing = name;
}

}  // namespace

std::expected<CurlLibrary, std::string> open_curl_library(const char* soname) {
    // Kept open for the life of the process: transfers may run until exit.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        return std::unexpected(std::string("cannot open ") + soname + ": " + (why != nullptr ? why : "unknown error"));
    }
    CurlLibrary curl{};
    std::string missing;
    look_up(library, "curl_global_init", curl.global_init, missing);
    look_up(library, "curl_easy_init", curl.easy_init, missing);
    look_up(library, "curl_easy_setopt", curl.easy_setopt, missing);
    look_up(library, "curl_easy_getinfo", curl.easy_getinfo, missing);
    look_up(library, "curl_easy_cleanup", curl.easy_cleanup, missing);
    look_up(library, "curl_easy_strerror", curl.easy_strerror, missing);
    look_up(library, "curl_slist_append", curl.slist_append, missing);
    look_up(library, "curl_slist_free_all", curl.slist_free_all, missing);
    look_up(library, "curl_multi_init", curl.multi_init, missing);
    look_up(library, "curl_multi_setopt", curl.multi_setopt, missing);
    look_up(library, "curl_multi_add_handle", curl.multi_add_handle, missing);
    look_up(library, "curl_multi_remove_handle", curl.multi_remove_handle, missing);
    look_up(library, "curl_multi_perform", curl.multi_perform, missing);
    look_up(library, "curl_multi_info_read", curl.multi_info_read, missing);
    look_up(library, "curl_multi_poll", curl.multi_poll, missing);
    look_up(library, "curl_multi_wakeup", curl.multi_wakeup, missing);
    look_up(library, "curl_multi_cleanup", curl.multi_cleanup, missing);
    look_up(library, "curl_multi_strerror", curl.multi_strerror, missing);
    if (!missing.empty()) {
        dlclose(library);
        return std::unexpected(std::string(soname) + " has no " + missing);
    }
    if (const CURLcode rc = curl.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        return std::unexpected(std::string("libcurl did not start: ") + curl.easy_strerror(rc));
    }
    return curl;
}

std::expected<const CurlLibrary*, std::string> curl_library() {
    // curl_global_init is not guaranteed thread-safe, and the first transfer
    // may start on any thread: a local static is opened once, by whichever
    // thread comes first, while the others wait.
    static const std::expected<CurlLibrary, std::string> opened = open_curl_library(kSoname);
    if (!opened) return std::unexpected(opened.error());
    return &*opened;
}

}  // namespace nolt
