# SPDX-License-Identifier: MIT
# A normal Unix install: the programs in bin/, the run-time files in
# share/shucks-solitaire/ (the game's working directory, named by the desktop
# entry's Path=), the icon in the hicolor theme, the desktop entry, the
# AppStream metainfo and the manual pages. A distribution moves the programs
# and the run-time files with CMAKE_INSTALL_BINDIR and SHUCKS_INSTALL_DATADIR
# (Debian: games and share/games/shucks-solitaire, see debian/rules).
include(GNUInstallDirs)

# A string, not a path: CMake would make a relative path given on the command
# line absolute against the build folder.
set(SHUCKS_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/shucks-solitaire"
    CACHE STRING "Run-time files of the game, relative to the prefix or absolute")

set(SHUCKS_APP_ID org.shucks.Solitaire)

if(TARGET shucks-lab)
    install(TARGETS shucks-lab RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
    install(FILES "${PROJECT_SOURCE_DIR}/docs/man/shucks-lab.6"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
endif()
if(NOT TARGET shucks-solitaire)
    return()
endif()

install(TARGETS shucks-solitaire RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
install(FILES "${PROJECT_SOURCE_DIR}/docs/man/shucks-solitaire.6"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6" COMPONENT game)
install(DIRECTORY "${SHUCKS_DATA_DIR}/" DESTINATION "${SHUCKS_INSTALL_DATADIR}" COMPONENT game)

# The desktop entry names the program and its working directory by absolute
# path, so it is written at install time, where `cmake --install --prefix`
# has had its say.
install(CODE "
    function(shucks_full_dir var dir)
        if(NOT IS_ABSOLUTE \"\${dir}\")
            set(dir \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
        endif()
        set(\${var} \"\${dir}\" PARENT_SCOPE)
    endfunction()
    shucks_full_dir(SHUCKS_FULL_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
    shucks_full_dir(SHUCKS_FULL_DATA_DIR \"${SHUCKS_INSTALL_DATADIR}\")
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

set(SHUCKS_ICON_SIZES 16 24 32 48 64 128 256)
add_subdirectory(packaging)
