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
# The licences of what the packages hold, in full, and where the sources are
# (licences/README.txt says which file covers which DLL). The texts come from this Debian
# machine: the GNU licences from base-files, the copyright files of the very source packages
# that Qt, its Czech texts and the mingw runtime were built from; the notices of the
# third-party code inside the Qt DLLs were taken from Qt's source by
# windows/qt-third-party-licences.py.
set(licences ${CMAKE_CURRENT_BINARY_DIR}/licences)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
if(NOT EXISTS /usr/share/common-licenses)
    # A native Windows build with Qt's own packages: their licences come with Qt's
    # installation, and its sources from Qt; this build cannot know them.
    message(WARNING "Not the Debian cross build: the packages hold our licence only. Add "
                    "the licences and the source offer of Qt and the runtime before handing "
                    "them out.")
else()
    function(cistic_debian_file variable path)
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "${path} is missing: the Windows packages need Debian's texts")
        endif()
        set(${variable} ${path} PARENT_SCOPE)
    endfunction()
    # cistic_debian_source_version(VARIABLE PACKAGE): the source version PACKAGE was built from.
    function(cistic_debian_source_version variable package)
        execute_process(COMMAND dpkg-query -W [=[-f=${source:Version}]=] ${package}
                        OUTPUT_VARIABLE version RESULT_VARIABLE failed)
        if(failed OR NOT version)
            message(FATAL_ERROR "dpkg-query does not know ${package}")
        endif()
        set(${variable} ${version} PARENT_SCOPE)
    endfunction()
    cistic_debian_file(lgpl3 /usr/share/common-licenses/LGPL-3)
    cistic_debian_file(gpl3 /usr/share/common-licenses/GPL-3)
    cistic_debian_file(qt_copyright /usr/share/doc/libqt6core6/copyright)
    cistic_debian_file(qt_translations_copyright /usr/share/doc/qt6-translations-l10n/copyright)
    cistic_debian_source_version(CISTIC_QT_TRANSLATIONS_VERSION qt6-translations-l10n)
    # The Qt for Windows that windows/build-qt.sh builds; the host's Qt is the same version.
    set(CISTIC_QT_DEBIAN_VERSION 6.4.2+dfsg-10)
    string(REPLACE "+" "%2B" CISTIC_QT_DEBIAN_VERSION_URL ${CISTIC_QT_DEBIAN_VERSION})
    set(CISTIC_SOURCE_URL https://www.cistic.example)
    install(FILES ${lgpl3} DESTINATION licences RENAME LGPL-3.txt)
    install(FILES ${gpl3} DESTINATION licences RENAME GPL-3.txt)
    install(FILES ${qt_copyright} DESTINATION licences RENAME Qt.txt)
    install(FILES ${qt_translations_copyright} DESTINATION licences RENAME qt-translations.txt)
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/licences/Qt-third-party.txt
                  ${PROJECT_SOURCE_DIR}/windows/qt-6.4.2-directwrite.diff
            DESTINATION licences)
    if(MINGW)
        cistic_debian_file(gcc_copyright /usr/share/doc/gcc-mingw-w64-base/copyright)
        cistic_debian_file(mingw_copyright /usr/share/doc/mingw-w64-common/copyright)
        cistic_debian_source_version(CISTIC_GCC_MINGW_VERSION gcc-mingw-w64-base)
        cistic_debian_source_version(CISTIC_MINGW_VERSION mingw-w64-common)
        # The exception on its own: in GCC's copyright file it sits among many other licences.
        file(READ ${gcc_copyright} text)
        set(end "copyleft[ \n]requirements of the license of GCC\.\n")
        string(REGEX MATCH "GCC RUNTIME LIBRARY EXCEPTION\n.*${end}" exception "${text}")
        if(NOT exception)
            message(FATAL_ERROR "no GCC Runtime Library Exception in ${gcc_copyright}")
        endif()
        file(WRITE ${licences}/GCC-runtime-library-exception.txt "${exception}")
        install(FILES ${licences}/GCC-runtime-library-exception.txt DESTINATION licences)
        install(FILES ${gcc_copyright} DESTINATION licences RENAME gcc-runtime.txt)
        install(FILES ${mingw_copyright} DESTINATION licences RENAME mingw-w64-runtime.txt)
    endif()
    configure_file(windows/licences/README.txt.in ${licences}/README.txt @ONLY)
    install(FILES ${licences}/README.txt DESTINATION licences)
endif()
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
# For the installer's version resource (the programs' comes from resources/version.rc.in).
set(CPACK_CISTIC_VERSION_QUAD
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(CPACK_CISTIC_PUBLISHER ${CISTIC_PUBLISHER})
set(CPACK_CISTIC_COPYRIGHT ${CISTIC_COPYRIGHT})
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/resources/icon.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The installer's licence page: NSIS reads a text file without a byte order mark as ANSI.
string(ASCII 239 187 191 utf8_bom)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE text)
file(WRITE ${licences}/LICENSE-installer.txt "${utf8_bom}${text}")
set(CPACK_RESOURCE_FILE_LICENSE ${licences}/LICENSE-installer.txt)
