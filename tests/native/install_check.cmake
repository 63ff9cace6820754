# Installs the build into PREFIX and checks what arrived there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DMANDIR=share/man
#         -DPAGE=<source of the manual page> -DMAN=<man> -P install_check.cmake
function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  fail("cmake --install failed: ${out}${err}")
endif()

set(command ${PREFIX}/${BINDIR}/tobrino)
set(page ${PREFIX}/${MANDIR}/man1/tobrino.1)
foreach(file IN ITEMS ${command} ${page})
  if(NOT EXISTS ${file})
    fail("not installed: ${file}")
  endif()
endforeach()
file(READ ${page} installed_page)
file(READ ${PAGE} source_page)
if(NOT installed_page STREQUAL source_page)
  fail("the installed manual page differs from ${PAGE}")
endif()

execute_process(COMMAND ${command} --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "Tobrino  1.07\n")
  fail("${command} --version gave '${version}' (exit ${result})")
endif()

# Nothing beside the installed command: the settings are the user's own.
set(config ${PREFIX}/user-config)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${config} ${command}
  INPUT_FILE /dev/null OUTPUT_VARIABLE values ERROR_VARIABLE told RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT told MATCHES "^Tobrino: [^\n]*: ${config}/tobrino/au.ini\n$")
  fail("the installed command's settings: '${told}' (exit ${result})")
endif()
# As the conversion goes by them: every flag on without a file.
if(NOT values STREQUAL "WarnOverWrite=1\nMessage=1\nConvertToMono=1\n")
  fail("the installed command's settings without a file: '${values}'")
endif()

if(NOT MAN)
  fail("man is missing: run tools/install_deps.sh test")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} --warnings -l ${page}
  OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  fail("man --warnings on ${page} (exit ${result}):\n${warnings}")
endif()
if(NOT shown MATCHES "tobrino - convert RIFF WAVE files")
  fail("man shows no NAME line for ${page}:\n${shown}")
endif()
