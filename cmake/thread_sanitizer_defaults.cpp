// SPDX-License-Identifier: MIT
// Settings ThreadSanitizer reads at start-up, built into every program of a
// thread-sanitized build, as sanitizer_defaults.cpp does for the others.
//
// The libraries the program uses are built without the sanitizer: it does
// not see their atomics, and takes their own threads' work on shared buffers
// for races (libpulse's shared ring with its reader thread, Qt's event queue
// threads, D-Bus's connection lock). What those libraries do themselves is
// therefore not checked; every access of our own code is, and their locks
// still order it.
extern "C" {

const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1";
}
}
