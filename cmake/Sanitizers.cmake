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
