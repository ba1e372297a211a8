# SPDX-License-Identifier: MIT
# A normal Unix install: the lab and the game's command in bin/, the game
# itself in lib/shucks-solitaire/, the run-time files in
# share/shucks-solitaire/ (the game's working directory: the command changes
# to it, and the desktop entry names it in Path=), the icon in the hicolor
# theme, the desktop entry, the AppStream metainfo, the manual pages and the
# players' part of README. A distribution moves these with
# CMAKE_INSTALL_BINDIR, SHUCKS_INSTALL_PROGRAMDIR and SHUCKS_INSTALL_DATADIR
# (Debian: games, lib/games/shucks-solitaire and share/games/shucks-solitaire,
# see debian/rules).
include(GNUInstallDirs)

# A string, not a path: CMake would make a relative path given on the command
# line absolute against the build folder.
set(SHUCKS_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/shucks-solitaire"
    CACHE STRING "Run-time files of the game, relative to the prefix or absolute")
set(SHUCKS_INSTALL_PROGRAMDIR "lib/shucks-solitaire"
    CACHE STRING "The game's program, started by the command in the bin folder")

set(SHUCKS_APP_ID org.shucks.Solitaire)

if(TARGET shucks-lab)
    install(TARGETS shucks-lab RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
    install(FILES "${PROJECT_SOURCE_DIR}/docs/man/shucks-lab.6"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
endif()
if(NOT TARGET shucks-solitaire)
    return()
endif()

install(TARGETS shucks-solitaire RUNTIME DESTINATION "${SHUCKS_INSTALL_PROGRAMDIR}" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/docs/man/shucks-solitaire.6"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
install(DIRECTORY "${SHUCKS_DATA_DIR}/" DESTINATION "${SHUCKS_INSTALL_DATADIR}" COMPONENT game)

# The command and the desktop entry name the program and its working
# directory by absolute path, so they are written at install time, where
# `cmake --install --prefix` has had its say.
install(CODE "
    function(shucks_full_dir var dir)
        if(NOT IS_ABSOLUTE \"\${dir}\")
            set(dir \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
        endif()
        set(\${var} \"\${dir}\" PARENT_SCOPE)
    endfunction()
    shucks_full_dir(SHUCKS_FULL_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
    shucks_full_dir(SHUCKS_FULL_DATA_DIR \"${SHUCKS_INSTALL_DATADIR}\")
    shucks_full_dir(SHUCKS_FULL_PROGRAM_DIR \"${SHUCKS_INSTALL_PROGRAMDIR}\")
    set(command \"\$ENV{DESTDIR}\${SHUCKS_FULL_BIN_DIR}/shucks-solitaire\")
    message(STATUS \"Installing: \${command}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/shucks-solitaire.sh.in\"
                   \"\${command}\" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${command}\")
    shucks_full_dir(apps \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(entry \"\$ENV{DESTDIR}\${apps}/${SHUCKS_APP_ID}.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/packaging/${SHUCKS_APP_ID}.desktop.in\"
                   \"\${entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
" COMPONENT game)

configure_file("${PROJECT_SOURCE_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)

add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/packaging/README.md"
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
            -DOUT=${PROJECT_BINARY_DIR}/packaging/README.md
            -P ${PROJECT_SOURCE_DIR}/cmake/PlayerReadme.cmake
    DEPENDS "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/cmake/PlayerReadme.cmake"
    COMMENT "The players' part of README"
    VERBATIM)
add_custom_target(shucks-player-readme ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/README.md")
install(FILES "${PROJECT_BINARY_DIR}/packaging/README.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT game)

set(SHUCKS_ICON_SIZES 16 24 32 48 64 128 256)
add_subdirectory(packaging)
