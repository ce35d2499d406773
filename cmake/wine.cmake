# SPDX-License-Identifier: MIT
# Runs the programs and tests of a Windows cross build under Wine: ctest, and anything else
# that runs a target, goes through build-windows/wine-run.sh.

# wine64 itself: Debian's wine script only adds a hint about the missing 32-bit Wine.
find_program(CISTIC_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
find_program(CISTIC_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine REQUIRED)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-runtime.cmake)

# Drive Z: is the Unix root in every Wine prefix.
set(winepath "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
foreach(dll IN LISTS CISTIC_MINGW_RUNTIME_DLLS)
    get_filename_component(dir ${dll} DIRECTORY)
    list(APPEND winepath ${dir})
endforeach()
list(REMOVE_DUPLICATES winepath)
list(TRANSFORM winepath PREPEND "Z:")
string(JOIN ";" CISTIC_WINEPATH ${winepath})

set(CISTIC_WINEPREFIX ${PROJECT_BINARY_DIR}/wine/prefix)

# The fonts the tests measure with: fonts-dejavu-core's.
set(CISTIC_WINE_FONTS ${PROJECT_BINARY_DIR}/wine/fonts)
file(REMOVE_RECURSE ${CISTIC_WINE_FONTS})
foreach(font IN LISTS CISTIC_DEJAVU_CORE_FONTS)
    file(COPY /usr/share/fonts/truetype/dejavu/${font}.ttf DESTINATION ${CISTIC_WINE_FONTS})
endforeach()
configure_file(windows/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
