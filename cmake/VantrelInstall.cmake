# What `cmake --install` puts where, in the places GNUInstallDirs names: the program and the tool,
# the desktop entry and its icons, the tool's manual page and shell completion, and the default skin
# (an installed program finds it in share/vantrel/ when its user has none of their own).
include(GNUInstallDirs)

install(TARGETS vantrel vantrel-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# import-access runs the Access reader as a process of its own and finds it beside the tool.
if(TARGET vantrel-access-reader)
    install(TARGETS vantrel-access-reader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
    install(FILES resources/vantrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 32 48 64 128 256)
        install(FILES resources/icons/vantrel-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME vantrel.png)
    endforeach()
    install(FILES resources/man/vantrel-db.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES resources/completion/vantrel-db DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES resources/skinh.She DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel)
endif()
