# SPDX-License-Identifier: MIT
# shucks_warnings(target): our own code builds warning-free. Third-party headers
# come in through imported targets, which CMake treats as system headers.
function(shucks_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()
