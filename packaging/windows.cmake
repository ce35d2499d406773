# SPDX-License-Identifier: MIT
# The Windows programs as a portable zip and an installer (cpack -G ZIP / NSIS). Both hold the
# programs with what they load beside them: the Qt and mingw runtime DLLs, the platform and
# style plugins, and Qt's Czech texts. windeployqt does this on Windows; it cannot cross-deploy.

set(qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
install(FILES ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qt_plugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_plugins}/styles/qwindowsvistastyle.dll DESTINATION styles)
install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_cs.qm
        DESTINATION translations)
if(MINGW)
    include(${PROJECT_SOURCE_DIR}/cmake/mingw-runtime.cmake)
    install(FILES ${CISTIC_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
elseif(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()
# The licences of what the packages hold: ours, Qt's (Debian's copyright file of the same Qt
# source) and the mingw runtime's, where this machine has them.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
foreach(licence IN ITEMS "libqt6core6|Qt" "gcc-mingw-w64-base|gcc-runtime"
                         "mingw-w64-common|mingw-w64-runtime")
    string(REPLACE "|" ";" licence ${licence})
    list(GET licence 0 package)
    list(GET licence 1 name)
    if(EXISTS /usr/share/doc/${package}/copyright)
        install(FILES /usr/share/doc/${package}/copyright DESTINATION licences
                RENAME ${name}.txt)
    endif()
endforeach()
# install(FILES) strips nothing, and the symbols in these DLLs would double the download.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            if(file MATCHES [[\\.dll$]])
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Čistič textu")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY cistic)
# Our own installer script (windows/NSIS.template.in): CPack's asks for administrator rights.
list(APPEND CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(CPACK_NSIS_PACKAGE_NAME "Čistič textu")
set(CPACK_NSIS_DISPLAY_NAME "Čistič textu")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
