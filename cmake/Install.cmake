# A normal Unix install: the programs in bin/, the run-time files in
# share/shucks-solitaire/ (the game's working directory, named by the desktop
# entry's Path=), the icon in the hicolor theme, the desktop entry and the
# AppStream metainfo; and a Debian package made by CPack.
include(GNUInstallDirs)

set(SHUCKS_APP_ID org.shucks.Solitaire)
set(SHUCKS_FULL_DATA_DIR "${CMAKE_INSTALL_FULL_DATADIR}/shucks-solitaire")

foreach(program shucks-solitaire shucks-lab)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
    endif()
endforeach()

install(DIRECTORY "${SHUCKS_DATA_DIR}/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/shucks-solitaire"
        COMPONENT game)

configure_file("${PROJECT_SOURCE_DIR}/packaging/${SHUCKS_APP_ID}.desktop.in"
               "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.desktop" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
install(FILES "${PROJECT_BINARY_DIR}/packaging/${SHUCKS_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)

set(SHUCKS_ICON_SIZES 16 32 48 64 128 256)
if(TARGET shucks_cards)
    add_subdirectory(packaging)
endif()

set(CPACK_PACKAGE_NAME shucks-solitaire)
set(CPACK_PACKAGE_VENDOR "Shucks Solitaire developers")
set(CPACK_PACKAGE_CONTACT "Shucks Solitaire developers <games@shucks.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patience game: fill a 4 x 4 board, clear it by tens")
set(CPACK_PACKAGE_DESCRIPTION
    "A single-player patience game. Cards are dealt one at a time into a board of\n sixteen boxes; tens and pairs adding up to ten are cleared onto the discard pile.")
set(CPACK_GENERATOR DEB)
# The desktop entry names the data folder under the configured prefix, so the
# package installs under that same prefix (configure with /usr for a .deb).
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins and the cue player loads SDL at run time; no
# linked library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsdl2-2.0-0")
include(CPack)
