# SPDX-License-Identifier: MIT
# With SHUCKS_SANITIZE every target of the tree is built and linked with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding aborts. The
# runtimes' settings are compiled into every program, so no environment is
# needed to get them.
if(SHUCKS_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    add_library(shucks_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
    link_libraries(shucks_sanitizer_defaults)
endif()

# With SHUCKS_THREAD_SANITIZE, ThreadSanitizer instead: the cue player's
# threads (the callback SDL runs, the one that opens and closes the device)
# share its state with the caller's. The runtime cannot see the locks of
# libraries built without it, and reports those libraries' own threads
# against each other: what they do themselves is left out (see
# thread_sanitizer_defaults.cpp), what our code does never is.
if(SHUCKS_THREAD_SANITIZE)
    if(SHUCKS_SANITIZE OR SHUCKS_FUZZ)
        message(FATAL_ERROR "SHUCKS_THREAD_SANITIZE is a build of its own: "
                            "not with SHUCKS_SANITIZE or SHUCKS_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_library(shucks_thread_sanitizer_defaults OBJECT
                ${CMAKE_CURRENT_LIST_DIR}/thread_sanitizer_defaults.cpp)
    link_libraries(shucks_thread_sanitizer_defaults)
endif()
