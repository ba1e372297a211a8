// SPDX-License-Identifier: MIT
// Settings the sanitizer runtimes read at start-up, built into every program
// of a sanitized build so that tests, tools and the game behave the same
// whether or not ctest passes an environment.
extern "C" {

const char* __asan_default_options() {
    return "detect_leaks=1";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Allocations system libraries make once and keep for the life of the process.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n";
}
}
