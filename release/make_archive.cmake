# Writes the release archive with the zip writer and prints its size and
# SHA-256:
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

execute_process(COMMAND ${ZIP} ${OUT} ${epoch} tobrino.exe=${EXE} readme.txt=${README}
  RESULT_VARIABLE zip_result)
if(NOT zip_result EQUAL 0)
  message(FATAL_ERROR "make_zip failed (${zip_result})")
endif()
file(SHA256 ${OUT} hash)
file(SIZE ${OUT} size)
message("${OUT}\n  ${size} bytes, SHA-256 ${hash}")
