# Instrumentation of the fuzz build, included before any target is declared
# so that the core library is compiled with the same sanitizers as the fuzz
# targets that link it.
#
# clang with a standard library it can compile std::expected from gets
# libFuzzer. clang 14 cannot compile libstdc++ 12's <expected> (no
# conditionally trivial special members), so there the build is done with
# g++: AddressSanitizer and UndefinedBehaviorSanitizer, trace-pc coverage,
# and the small libFuzzer-compatible driver in fuzz/driver.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <expected>
int main() { std::expected<int, int> value{1}; return *value - 1; }
]] NOLT_FUZZ_HAS_EXPECTED)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  if(NOT NOLT_FUZZ_HAS_EXPECTED)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot compile std::expected from this standard library; "
                        "configure the fuzz build with g++ (scripts/fuzz chooses it by itself)")
  endif()
  set(NOLT_FUZZ_ENGINE libfuzzer)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(NOLT_FUZZ_ENGINE driver)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize-coverage=trace-pc
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
else()
  message(FATAL_ERROR "NOLT_FUZZ needs clang or g++, not ${CMAKE_CXX_COMPILER_ID}")
endif()
message(STATUS "Fuzzing engine: ${NOLT_FUZZ_ENGINE}")
