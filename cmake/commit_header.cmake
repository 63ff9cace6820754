# Writes OUT, a header that names the commit the sources are at, for the
# terminal command's --version: TOBRINO_COMMIT is the commit's first twelve
# hexadecimal digits, with "-modified" where tracked files differ from it, or
# empty outside a git checkout. The file is rewritten only when that changes,
# so that a build of the same commit compiles nothing again.
#   cmake -DSOURCE_DIR=... -DOUT=... -P commit_header.cmake
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND head)
    set(commit ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      string(APPEND commit "-modified")
    endif()
  endif()
endif()
set(text "// Written by cmake/commit_header.cmake: the commit of this build's sources.\n#pragma once\n#define TOBRINO_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
