# SPDX-License-Identifier: MIT
# cmake -DPO=cs.po -DOUTPUT=table.inc -P po-to-cpp.cmake: writes the translations of a PO file
# as C++ initialisers, {"English", "translation"}, one a line. PO strings are C string
# literals already; only their pieces are put together. Fuzzy entries count as untranslated,
# as msgfmt has them.
cmake_minimum_required(VERSION 3.25) # quoted words in if() are words, not variables
file(READ ${PO} po)
# CMake lists split at ";" and keep "[...]" together: take both out of the way first.
string(REPLACE ";" "@semicolon@" po "${po}")
string(REPLACE "[" "@open@" po "${po}")
string(REPLACE "]" "@close@" po "${po}")
string(REPLACE "\n" ";" lines "${po}")
list(APPEND lines "") # the last entry ends like every other

set(table "")
set(part "")
set(fuzzy OFF)
foreach(line IN LISTS lines)
    if(line MATCHES "^msgid (\".*\")$")
        set(part "msgid")
        set(id "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^msgstr (\".*\")$")
        set(part "msgstr")
        set(str "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\".*\"$")
        if(part STREQUAL "msgid")
            string(APPEND id "\n    ${line}")
        elseif(part STREQUAL "msgstr")
            string(APPEND str "\n    ${line}")
        endif()
    elseif(line MATCHES "^#,.*fuzzy")
        set(fuzzy ON)
    elseif(line STREQUAL "")
        if(part STREQUAL "msgstr" AND NOT id STREQUAL "\"\"" AND NOT str STREQUAL "\"\""
           AND NOT fuzzy)
            string(APPEND table "{${id},\n    ${str}},\n")
        endif()
        set(part "")
        set(fuzzy OFF)
    endif()
endforeach()
string(REPLACE "@semicolon@" ";" table "${table}")
string(REPLACE "@open@" "[" table "${table}")
string(REPLACE "@close@" "]" table "${table}")
file(WRITE ${OUTPUT} "// Generated from ${PO}; do not edit.\n${table}")
