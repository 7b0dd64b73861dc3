#pragma once

// The last line of defence against exceptions. Commands, worker threads and
// the callbacks the shell hands to GLib must never let an exception unwind
// further: past a thread's entry it ends the process, and through C frames
// it is undefined. Each such boundary runs its body through
// `contain_exceptions`, which swallows whatever escapes and leaves one line
// on standard error, so the fault is visible and the browser lives on.
#include <string>
#include <string_view>
#include <utility>

namespace nolt {

// The message of the exception being handled; call only inside a catch
// block. "unknown exception" for anything not derived from std::exception.
std::string current_exception_text() noexcept;

// Writes "[NOLT] <where>: <what>" and a line break to standard error in one
// write, so lines from several threads never interleave.
void log_fault(std::string_view where, std::string_view what) noexcept;

// Runs `body`. Anything it throws is logged under `where` and swallowed;
// the result says whether the body ran to its end.
template <class Body>
bool contain_exceptions(std::string_view where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        log_fault(where, current_exception_text());
        return false;
    }
}

}  // namespace nolt
