# SPDX-License-Identifier: MIT
# The part of README.md that is for players (how to play, the run-time files,
# large displays, the lab), for the installed documentation. Run as a script:
#   cmake -DREADME=README.md -DOUT=player.md -P PlayerReadme.cmake
cmake_minimum_required(VERSION 3.25)
set(keep "How to play" "The run-time files" "Large displays" "The lab")

file(READ "${README}" text)
# Sections start at "## " at the start of a line: a list split there (the
# text's own semicolons escaped first).
string(ASCII 31 cut)
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n## " "\n${cut}## " text "${text}")
string(REPLACE "${cut}" ";" sections "${text}")
list(GET sections 0 intro)
# Pictures stay in the source tree.
string(REGEX REPLACE "!\\[[^]]*\\]\\([^)]*\\)\n\n" "" intro "${intro}")
set(out "${intro}")
foreach(section IN LISTS sections)
    string(REGEX MATCH "^## ([^\n]*)" heading "${section}")
    if(heading AND CMAKE_MATCH_1 IN_LIST keep)
        string(APPEND out "${section}")
    endif()
endforeach()
file(WRITE "${OUT}" "${out}")
