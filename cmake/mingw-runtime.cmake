# SPDX-License-Identifier: MIT
# CISTIC_MINGW_RUNTIME_DLLS: the mingw runtime DLLs that programs built by this compiler load
# (libstdc++, libgcc, winpthread), wherever the compiler keeps them.
include_guard(GLOBAL)

set(CISTIC_MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    file(REAL_PATH "${path}" path)
    list(APPEND CISTIC_MINGW_RUNTIME_DLLS ${path})
endforeach()
