# The Debian package "dravik" (cpack -G DEB in the build folder, or scripts/package): the program,
# dravik-tool, the demo link program and the simulator in /usr/bin, the manual in
# /usr/share/dravik/manual (where the program looks, from its own folder), a desktop entry with its
# icon, and the man page of dravik-tool. The libraries it needs are found by dpkg-shlibdeps
# (dpkg-dev); the Qt plugins and the TLS library it loads at run time are named here.
include(GNUInstallDirs)

install(TARGETS dravik dravik-tool dravik-demo-link dravik-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${DRAVIK_MANUAL_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dravik/manual)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dravik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dravik.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The man page, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dravik-tool.1.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/dravik-tool.1 > ${PROJECT_BINARY_DIR}/dravik-tool.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/dravik-tool.1)
add_custom_target(dravik_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/dravik-tool.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/dravik-tool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "Zun")
set(CPACK_PACKAGE_CONTACT "Dravik support <support@zun.se>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Test milking with milking robots (provmjölkning)")
set(CPACK_PACKAGE_DESCRIPTION "Dravik fetches the robots' milkings from the farm's management system, \
computes 24-hour yields, reads the sample vials' barcodes rack by rack, builds and checks the milking \
list and sends it to the cow-recording data service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libssl3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
