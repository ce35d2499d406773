# SPDX-License-Identifier: MIT
# Run by cpack, so that the packages' bytes depend on the commit alone. Between installing into
# its staging folder and packing: gives every staged file and folder one time. After packing:
# takes out of the zip the times it stored nonetheless (of access and of the inode's change,
# which no one can set). The time is SOURCE_DATE_EPOCH's where it is set, else the commit's,
# else (a build from an unpacked source archive, whose files keep the commit's time) that of
# the top CMakeLists.txt. A native Windows build has neither touch nor strip-nondeterminism:
# it gets only the installer's sorted lists.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${CPACK_CISTIC_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT epoch)
        file(TIMESTAMP ${CPACK_CISTIC_SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
    endif()
endif()
if(NOT CPACK_PACKAGE_FILES) # before packing
    if(CMAKE_HOST_UNIX)
        execute_process(COMMAND find ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
                                -exec touch -h -d @${epoch} {} +
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    if(CPACK_GENERATOR STREQUAL "NSIS")
        # makensis's File /r, and CPack's lists of what to delete, take the files in the order
        # the file system lists them, which differs between file systems (tmpfs, ext4): the
        # installer gets its files and its uninstaller its deletions from sorted lists instead.
        set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
        file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/*)
        file(GLOB_RECURSE entries RELATIVE ${stage} LIST_DIRECTORIES true ${stage}/*)
        set(install "")
        set(uninstall "")
        set(folder "-")
        foreach(file IN LISTS files) # sorted, so each folder's files stand together
            get_filename_component(parent "${file}" DIRECTORY)
            string(REPLACE "/" "\\" windows "${file}")
            if(NOT parent STREQUAL folder)
                set(folder "${parent}")
                string(REPLACE "/" "\\" out "$INSTDIR/${parent}")
                string(REGEX REPLACE "\\\\$" "" out "${out}")
                string(APPEND install "  SetOutPath \"${out}\"\n")
            endif()
            string(APPEND install "  File \"\${INST_DIR}\\${windows}\"\n")
            string(APPEND uninstall "  Delete \"$INSTDIR\\${windows}\"\n")
        endforeach()
        string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
        list(REMOVE_ITEM entries ${files})
        list(REVERSE entries) # a folder after what it holds
        foreach(folder IN LISTS entries)
            string(REPLACE "/" "\\" windows "${folder}")
            string(APPEND uninstall "  RMDir \"$INSTDIR\\${windows}\"\n")
        endforeach()
        file(WRITE ${stage}-install.nsh "${install}")
        file(WRITE ${stage}-uninstall.nsh "${uninstall}")
    endif()
elseif(CMAKE_HOST_UNIX)
    find_program(STRIP_NONDETERMINISM strip-nondeterminism REQUIRED)
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        if(package MATCHES "\\.zip$")
            execute_process(COMMAND ${STRIP_NONDETERMINISM} --timestamp=${epoch} ${package}
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
endif()
