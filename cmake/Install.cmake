# Where `cmake --install` puts the programs, their content and the service files, in the places a
# Linux system expects them (GNU install directories under the prefix), and the Debian packages
# CPack builds from the same rules: quarrystead-data (the content both programs read),
# quarrystead-server (the dedicated server, the map tool and the systemd unit) and quarrystead
# (the game with its window).
include(GNUInstallDirs)

install(TARGETS quarrystead-server quarrystead-map RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(TARGETS quarrystead RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
# The programs look for their content at <prefix>/share/quarrystead/assets beside <prefix>/bin.
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quarrystead/assets COMPONENT data)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarrystead-data COMPONENT data)
# systemd reads units from <prefix>/lib/systemd/system for /usr and /usr/local alike.
install(FILES deploy/systemd/quarrystead-server.service DESTINATION lib/systemd/system COMPONENT server)
install(FILES deploy/systemd/quarrystead-server.default DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarrystead-server
        RENAME default.example COMPONENT server)
install(FILES deploy/desktop/quarrystead.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES assets/textures/icons/cobblestone.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/16x16/apps
        RENAME quarrystead.png COMPONENT game)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarrystead)
set(CPACK_PACKAGE_VENDOR "Quarrystead")
set(CPACK_PACKAGE_CONTACT "Quarrystead developers <developers@quarrystead.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Survival and battle on a generated voxel island")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL data server game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)  # the packages carry no debug information
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_COMPONENT_SERVER_DEPENDS data)
set(CPACK_COMPONENT_GAME_DEPENDS data)
set(CPACK_DEBIAN_DATA_PACKAGE_NAME quarrystead-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "Quarrystead content: blocks, items, worlds, models, textures, sounds, texts")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quarrystead-server)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "Quarrystead dedicated server, with its systemd unit and the map tool")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/deploy/debian/server/postinst;${PROJECT_SOURCE_DIR}/deploy/debian/server/prerm;${PROJECT_SOURCE_DIR}/deploy/debian/server/postrm")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME quarrystead)
set(CPACK_DEBIAN_GAME_DESCRIPTION "Quarrystead, the game: survival and battle on a generated voxel island")
include(CPack)
