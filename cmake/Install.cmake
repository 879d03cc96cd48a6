# `cmake --install` gives a desktop application: the binary in bin/, its
# resources in share/brevanto/resources (where the binary looks first), a
# desktop entry that also takes the app's "zentavo:" callback links, and the
# icon in the hicolor sizes.
include(GNUInstallDirs)

install(TARGETS brevanto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/brevanto/resources
        PATTERN desktop EXCLUDE)

set(brevanto_icons ${CMAKE_SOURCE_DIR}/resources/desktop/icons)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${brevanto_icons}/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME palomir.trainer.Brevanto.png)
endforeach()
install(FILES ${brevanto_icons}/palomir.trainer.Brevanto.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The entry names the installed binary by its full path, known only at install time.
install(CODE "set(BREVANTO_DESKTOP_TEMPLATE [[${CMAKE_SOURCE_DIR}/resources/desktop/palomir.trainer.Brevanto.desktop.in]])
set(BREVANTO_INSTALL_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
set(BREVANTO_INSTALL_APPDIR [[${CMAKE_INSTALL_DATADIR}/applications]])")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
