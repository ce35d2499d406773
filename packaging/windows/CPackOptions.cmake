# SPDX-License-Identifier: MIT
# Read by cpack for each package generator: the installer's name says what it is, as Windows
# users know installers by; the zip keeps the plain name, which is also its folder's.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
