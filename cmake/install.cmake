# The install layout and the Debian package.
#
#   cmake --install build --prefix P     P/bin/zandor, P/share/zandor/Zandor.lmo, the desktop
#                                         entry, the icons, the AppStream file, LICENSE and README
#   cd build && cpack                     zandor_<version>_<arch>.deb, installing under /usr
#
# The game finds its archive in ../share/zandor beside its own folder (core/settings.cpp), so an
# installed copy runs from any working directory. The project's version is the package's; the
# installed-game test checks that it matches the version the program reports.
include(GNUInstallDirs)

set(ZANDOR_APP_ID "com.taglumgames.Zandor")   # AppStream component id

install(TARGETS zandor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/Zandor.lmo DESTINATION ${CMAKE_INSTALL_DATADIR}/zandor)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zandor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${ZANDOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zandor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zandor)
set(CPACK_PACKAGE_VENDOR "Taglum Games")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D block puzzle: drag, stack and match coloured blocks")
set(CPACK_PACKAGE_DESCRIPTION
  "Coloured blocks stand on a small board seen by an orbiting camera; new blocks keep dropping, faster over time. Drag blocks one cell at a time - they climb and carry their stacks - and same-colour groups vanish and score. Keep a stack too high for too long and the board is lost.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Taglum Games <support@zandor.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zandor.example.org")
# The libraries the program links are found by dpkg-shlibdeps. The OpenGL library is opened at
# run time (libepoxy), so no link shows it: it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
