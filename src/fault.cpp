/*
 * Turns the exception being handled into text and writes fault lines to standard error.
 */
#include "fault.h"

#include <unistd.h>

#include <cerrno>
#include <exception>

namespace nolt {

std::string current_exception_text() noexcept {
    try {
        // Rethrows to recover the exception's type; with none being handled, this would end the
        // process.
        throw;
    } catch (const std::exception& error) {
        // Copying the message can itself throw; control then falls through to the fixed text.
        try {
            return error.what();
        } catch (...) {
        }
    } catch (...) {
    }
    return "unknown exception";
}

void log_fault(std::string_view where, std::string_view what) noexcept {
    try {
        std::string line = "[NOLT] ";
        line.append(where).append(": ").append(what).push_back('\n');
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
            // An interrupted call wrote nothing, so the same bytes are tried again; a short write
            // continues with the remainder.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    } catch (...) {
        // Out of memory for the line itself: nothing more can be said.
    }
}

}  // namespace nolt
