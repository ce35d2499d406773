# SPDX-License-Identifier: MIT
# cmake -DSOURCE=DIR -DPREFIX=NAME -DOUTPUT=FILE.tar.gz -P source-archive.cmake: writes the
# committed tree of the git checkout DIR (HEAD) as FILE, every path under NAME/, and leaves
# FILE untouched when its bytes would not change. The Windows packages carry it as the source
# of what they hold; git archive gives the same bytes for the same commit on every machine.
cmake_minimum_required(VERSION 3.25)
find_program(GIT git REQUIRED)
execute_process(COMMAND ${GIT} -C ${SOURCE} archive --format=tar.gz --prefix=${PREFIX}/
                        -o ${OUTPUT}.part HEAD
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "git archive failed in ${SOURCE}")
endif()
# Changes not committed are not in the archive, so the packages would not hold their source.
execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed)
if(changed)
    message(WARNING "Uncommitted changes are not in ${OUTPUT}; commit them before packaging "
                    "a release:\n${changed}")
endif()
file(COPY_FILE ${OUTPUT}.part ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.part)
