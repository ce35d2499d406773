# SPDX-License-Identifier: MIT
# The Windows programs as a portable zip and an installer (cpack -G ZIP / NSIS). Both hold the
# programs with what they load beside them: the Qt and mingw runtime DLLs, the platform and
# style plugins, and Qt's Czech texts. windeployqt does this on Windows; it cannot cross-deploy.

set(qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(qt_dlls ${qt_bin}/Qt6Core.dll ${qt_bin}/Qt6Gui.dll ${qt_bin}/Qt6Widgets.dll)
set(qt_platform ${qt_plugins}/platforms/qwindows.dll)
set(qt_style ${qt_plugins}/styles/qwindowsvistastyle.dll)
install(FILES ${qt_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${qt_platform} DESTINATION platforms)
install(FILES ${qt_style} DESTINATION styles)
install(FILES ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_cs.qm
        DESTINATION translations)
if(MINGW)
    include(${PROJECT_SOURCE_DIR}/cmake/mingw-runtime.cmake)
    install(FILES ${CISTIC_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Every binary the packages ship, as built (with the symbols that stripping takes): the
    # licence test looks in them for third-party code that the notices must name.
    set_property(GLOBAL PROPERTY CISTIC_SHIPPED_BINARIES
        $<TARGET_FILE:cistic> $<TARGET_FILE:cistic-cli> ${qt_dlls} ${qt_platform} ${qt_style}
        ${CISTIC_MINGW_RUNTIME_DLLS})
elseif(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()
# The licences of what the packages hold, in full, and the sources (licences/README.txt says
# which file covers which DLL). The texts come from this Debian machine: the GNU and Apache
# licences from base-files, the copyright files of the very source packages that Qt, its Czech
# texts and the mingw runtime were built from; the notices of the third-party code and data
# inside the Qt DLLs were taken from Qt's source by windows/qt-third-party-licences.py. Every
# text has Windows' line ends, for Notepad before Windows 10 1809 and for other editors.
set(licences ${CMAKE_CURRENT_BINARY_DIR}/licences)
# cistic_windows_text(SOURCE DESTINATION NAME): installs the text SOURCE as DESTINATION/NAME
# with CR LF line ends.
function(cistic_windows_text source destination name)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/crlf/${destination}/${name})
    file(WRITE ${copy} "${text}")
    install(FILES ${copy} DESTINATION ${destination})
endfunction()
cistic_windows_text(${PROJECT_SOURCE_DIR}/LICENSE . LICENSE.txt)

# The source of these programs as built, with windows/build-qt.sh, the toolchain file and the
# change to Qt that the Qt DLLs were built with: git archive of the checkout's HEAD, or, in a
# build from an unpacked archive, that archive itself.
set(CISTIC_SOURCE_ARCHIVE "" CACHE FILEPATH
    "cistic-${PROJECT_VERSION}.tar.gz to ship in the Windows packages when building from it")
set(source_archive ${CMAKE_CURRENT_BINARY_DIR}/source/cistic-${PROJECT_VERSION}.tar.gz)
if(CISTIC_SOURCE_ARCHIVE)
    configure_file(${CISTIC_SOURCE_ARCHIVE} ${source_archive} COPYONLY)
else()
    find_program(GIT git)
    execute_process(COMMAND ${GIT} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE not_git ERROR_QUIET)
    if(GIT AND NOT not_git)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" source)
    endif()
    if(GIT AND NOT not_git AND top STREQUAL source)
        # Made at every build, so that a new commit reaches the packages; same bytes stay.
        add_custom_target(source_archive ALL
            COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
                    -DPREFIX=cistic-${PROJECT_VERSION} -DOUTPUT=${source_archive}
                    -P ${PROJECT_SOURCE_DIR}/cmake/source-archive.cmake
            BYPRODUCTS ${source_archive}
            VERBATIM)
    else()
        # The packages of the Debian cross build are the ones handed out: they must have it.
        if(EXISTS /usr/share/common-licenses)
            set(severity FATAL_ERROR)
        else()
            set(severity WARNING)
        endif()
        message(${severity} "The Windows packages ship their own source, made by git "
                "archive, but ${PROJECT_SOURCE_DIR} is no git checkout. Build from one, or "
                "pass the source archive you build from as "
                "-DCISTIC_SOURCE_ARCHIVE=.../cistic-${PROJECT_VERSION}.tar.gz.")
        set(source_archive)
    endif()
endif()
if(source_archive)
    install(FILES ${source_archive} DESTINATION source)
endif()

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
    # cistic_debian_built_from(VARIABLE FILE): which Debian source package, of which version,
    # the file FILE of an installed package was built from, in words. Debian's mingw-w64
    # compilers come from a source package of their own that builds GCC's (Built-Using).
    function(cistic_debian_built_from variable file)
        execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner
                        RESULT_VARIABLE failed)
        string(REGEX REPLACE ":.*" "" owner "${owner}")
        if(failed OR NOT owner)
            message(FATAL_ERROR "no Debian package holds ${file}")
        endif()
        execute_process(
            COMMAND dpkg-query -W [=[-f=${source:Package}|${source:Version}|${Built-Using}]=]
                    ${owner}
            OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "|" ";" fields "${fields}")
        list(GET fields 0 package)
        list(GET fields 1 version)
        list(GET fields 2 built_using)
        set(words "Debian's ${package} source package, version ${version}")
        if(built_using MATCHES "^([^ ,]+) \\(= ([^)]+)\\)$")
            set(words "the source in Debian's ${CMAKE_MATCH_1} source package, version \
${CMAKE_MATCH_2}, as ${words} builds it")
        elseif(built_using)
            message(FATAL_ERROR "${owner} is built from more than one source: ${built_using}")
        endif()
        set(${variable} "${words}" PARENT_SCOPE)
    endfunction()
    cistic_debian_file(lgpl3 /usr/share/common-licenses/LGPL-3)
    cistic_debian_file(gpl3 /usr/share/common-licenses/GPL-3)
    cistic_debian_file(gpl2 /usr/share/common-licenses/GPL-2)
    cistic_debian_file(qt_copyright /usr/share/doc/libqt6core6/copyright)
    cistic_debian_file(qt_translations_copyright /usr/share/doc/qt6-translations-l10n/copyright)
    cistic_debian_source_version(CISTIC_QT_TRANSLATIONS_VERSION qt6-translations-l10n)
    # The Qt for Windows that windows/build-qt.sh builds; the host's Qt is the same version.
    set(CISTIC_QT_DEBIAN_VERSION 6.4.2+dfsg-10)
    string(REPLACE "+" "%2B" CISTIC_QT_DEBIAN_VERSION_URL ${CISTIC_QT_DEBIAN_VERSION})
    cistic_windows_text(${lgpl3} licences LGPL-3.txt)
    cistic_windows_text(${gpl3} licences GPL-3.txt)
    cistic_windows_text(${gpl2} licences GPL-2.txt)
    cistic_windows_text(${qt_copyright} licences Qt.txt)
    cistic_windows_text(${qt_translations_copyright} licences qt-translations.txt)
    cistic_windows_text(${CMAKE_CURRENT_SOURCE_DIR}/windows/licences/Qt-third-party.txt
                        licences Qt-third-party.txt)
    install(FILES ${PROJECT_SOURCE_DIR}/windows/qt-6.4.2-directwrite.diff DESTINATION licences)
    # The MIME database that Qt6Core.dll carries, under the GPL version 2: its source is the
    # XML file that Qt compressed into the DLL, taken out of the very DLL shipped.
    find_program(GZIP gzip REQUIRED)
    set(mime_database ${licences}/freedesktop.org.xml.gz)
    add_custom_command(OUTPUT ${mime_database}
        COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.qtmimedatabase
                ${qt_bin}/Qt6Core.dll ${mime_database}.part
        COMMAND ${GZIP} -dc < ${mime_database}.part | ${GZIP} -9 -n > ${mime_database}
        COMMAND ${CMAKE_COMMAND} -E rm ${mime_database}.part
        DEPENDS ${qt_bin}/Qt6Core.dll
        VERBATIM)
    add_custom_target(mime_database_source ALL DEPENDS ${mime_database})
    install(FILES ${mime_database} DESTINATION licences)
    if(MINGW)
        cistic_debian_file(gcc_copyright /usr/share/doc/gcc-mingw-w64-base/copyright)
        cistic_debian_file(mingw_copyright /usr/share/doc/mingw-w64-common/copyright)
        cistic_debian_file(apache2 /usr/share/common-licenses/Apache-2.0)
        list(GET CISTIC_MINGW_RUNTIME_DLLS 0 libstdcxx)
        list(GET CISTIC_MINGW_RUNTIME_DLLS 2 winpthread)
        cistic_debian_built_from(CISTIC_GCC_SOURCE ${libstdcxx})
        cistic_debian_built_from(CISTIC_MINGW_SOURCE ${winpthread})
        # The exception on its own: in GCC's copyright file it sits among many other licences.
        file(READ ${gcc_copyright} text)
        set(end "copyleft[ \n]requirements of the license of GCC\.\n")
        string(REGEX MATCH "GCC RUNTIME LIBRARY EXCEPTION\n.*${end}" exception "${text}")
        if(NOT exception)
            message(FATAL_ERROR "no GCC Runtime Library Exception in ${gcc_copyright}")
        endif()
        file(WRITE ${licences}/GCC-runtime-library-exception.txt "${exception}")
        cistic_windows_text(${licences}/GCC-runtime-library-exception.txt licences
                            GCC-runtime-library-exception.txt)
        cistic_windows_text(${gcc_copyright} licences gcc-runtime.txt)
        cistic_windows_text(${mingw_copyright} licences mingw-w64-runtime.txt)
        cistic_windows_text(${apache2} licences Apache-2.0.txt)
    endif()
    configure_file(windows/licences/README.txt.in ${licences}/README.txt @ONLY
                   NEWLINE_STYLE CRLF)
    install(FILES ${licences}/README.txt DESTINATION licences)
    # The notices that the licence test holds the shipped binaries against.
    set_property(GLOBAL PROPERTY CISTIC_LICENCE_NOTICES
        ${CMAKE_CURRENT_SOURCE_DIR}/windows/licences/Qt-third-party.txt ${licences}/README.txt)
endif()
# The documentation as text, for Windows has no man: the manual pages, English and Czech, and
# the README's part on Windows. Windows' line ends, as the licences have them.
set(docs ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(READ ${PROJECT_SOURCE_DIR}/README.md text)
string(REGEX MATCH "\n## Windows\n.*" text "${text}")
string(REGEX REPLACE "^\n(.*\n)\n## .*" "\\1" text "${text}")
if(NOT text)
    message(FATAL_ERROR "README.md has no part \"## Windows\"")
endif()
file(WRITE ${docs}/README-Windows.md
     "Čistič textu ${PROJECT_VERSION}: the part on Windows of README.md (the whole file is in "
     "source\\cistic-${PROJECT_VERSION}.tar.gz)\n\n${text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
cistic_windows_text(${docs}/README-Windows.md doc README-Windows.txt)
find_program(CISTIC_GROFF groff)
if(NOT CISTIC_GROFF)
    message(WARNING "No groff: the packages hold no manual pages")
else()
    set(manuals)
    foreach(language en cs)
        foreach(program cistic cistic-cli)
            set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${language}/${program}.1)
            if(language STREQUAL en)
                set(manual ${docs}/${program}.txt)
            else()
                set(manual ${docs}/${program}.${language}.txt)
            endif()
            # UTF-8 in and out (-k, -Tutf8), plain characters without overstriking or
            # escapes (-P-cbou), 78 columns.
            add_custom_command(OUTPUT ${manual}
                COMMAND ${CISTIC_GROFF} -k -Kutf8 -man -Tutf8 -P-cbou -rLL=78n ${source}
                        | sed "s/$/\\r/" > ${manual}
                DEPENDS ${source}
                VERBATIM)
            list(APPEND manuals ${manual})
        endforeach()
    endforeach()
    add_custom_target(text_manuals ALL DEPENDS ${manuals})
    install(FILES ${manuals} DESTINATION doc)
endif()

# install(FILES) strips nothing, and the symbols in these DLLs would double the download.
# binutils' strip writes the time of stripping into a Windows binary's header, unless
# SOURCE_DATE_EPOCH gives another: none, as the linker leaves it, so that the zip and the
# installer, and two builds of one commit, hold the same bytes. So the programs, which
# install(TARGETS) has stripped already, go through it once more.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
            if(file MATCHES [[\\.(dll|exe)$]])
                execute_process(COMMAND \"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=0
                                        \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endif()
        endforeach()
    endif()")

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows/CPackOptions.cmake)
# Both packages store each file's time: that of the commit, not of the build.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/windows/reproducible.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/windows/reproducible.cmake)
set(CPACK_CISTIC_SOURCE_DIR ${PROJECT_SOURCE_DIR})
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
file(READ ${CMAKE_CURRENT_BINARY_DIR}/crlf/LICENSE.txt text)
file(WRITE ${licences}/LICENSE-installer.txt "${utf8_bom}${text}")
set(CPACK_RESOURCE_FILE_LICENSE ${licences}/LICENSE-installer.txt)
