# Writes the release archive with the zip writer and prints its size, its
# SHA-256 and its listing, the one place these are told (no document carries
# them, so none can go stale):
#   cmake -DZIP=make_zip -DOUT=archive.zip -DEXE=tobrino.exe -DREADME=readme.txt
#         -DEPOCH=<seconds> -P make_archive.cmake
# The entries' date: SOURCE_DATE_EPOCH when set, else EPOCH, the release's
# own date.
set(epoch "${EPOCH}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()

if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "no zip writer at ${ZIP}: build the target make_zip there")
endif()
execute_process(COMMAND ${ZIP} ${OUT} ${epoch} tobrino.exe=${EXE} readme.txt=${README}
  RESULT_VARIABLE zip_result)
if(NOT zip_result EQUAL 0)
  message(FATAL_ERROR "make_zip failed (${zip_result})")
endif()
file(SHA256 ${OUT} hash)
file(SIZE ${OUT} size)
# CMake's own archive reader lists the entries as they were written: a second
# reader of our zip writer's output besides the tests' unzip. Its mode, link,
# owner and group columns are its defaults (the zip stores none) and are left
# out: size, date and name remain.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tvf ${OUT}
  OUTPUT_VARIABLE listing RESULT_VARIABLE list_result)
if(NOT list_result EQUAL 0)
  message(FATAL_ERROR "${OUT} was written but cannot be read back (${list_result})")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(shown "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^[^ ]+ +[0-9]+ +[^ ]+ +[^ ]+ +(.*)$")
    set(entry "${CMAKE_MATCH_1}")
  endif()
  string(APPEND shown "\n    ${entry}")
endforeach()
message("${OUT}\n  ${size} bytes, SHA-256 ${hash}\n  entries (bytes, date, name):${shown}")
