#pragma once

// libcurl, opened on first use instead of when the process starts. Linked
// in, it and the libraries it brings (TLS, LDAP, SSH, RTMP, ...) are mapped
// and relocated before main, a few milliseconds on the window's way to its
// first frame although the first transfer comes later; opened here, that
// cost moves off the way to the first frame: the window opens it right after
// the frame that shows its interface, and otherwise the first transfer
// opens it, on whichever thread starts it.
//
// The table holds libcurl's own entry points, with their declared types,
// so calls read as they would linked in (curl.easy_init(), ...).
#include <curl/curl.h>

#include <expected>
#include <string>

namespace nolt {

struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_setopt) multi_setopt;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_strerror) multi_strerror;
};

// Opens libcurl (its soname, libcurl.so.4) and looks up every entry point
// above, once per process; curl_global_init has run by the time it
// returns. Safe from any thread. Fails, with the same text on every call,
// when the library cannot be opened or lacks an entry point (a libcurl
// older than 7.68, which brought curl_multi_poll and curl_multi_wakeup).
std::expected<const CurlLibrary*, std::string> curl_library();

// What curl_library() does once, for the library of any soname: opens it,
// looks up every entry point and runs curl_global_init. Fails when the
// library cannot be opened (the text names it), when it lacks an entry point
// (the text names the first one missing) or when curl_global_init fails.
std::expected<CurlLibrary, std::string> open_curl_library(const char* soname);

}  // namespace nolt
