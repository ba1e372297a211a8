# SPDX-License-Identifier: MIT
# shucks_warnings(target): our own code builds warning-free. Third-party headers
# come in through imported targets, which CMake treats as system headers.
# SHUCKS_WERROR=OFF keeps the warnings but lets a newer compiler's new ones
# through, for builds that must not fail on them (a distribution's).
function(shucks_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(SHUCKS_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
