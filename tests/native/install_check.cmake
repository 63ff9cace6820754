# Installs the build into PREFIX and checks what arrived there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -DMANDIR=share/man -DDATADIR=share
#         -DPAGE=<source of the manual page> -DJAPANESE_PAGE=<source of the Japanese one>
#         -DCOMPLETIONS=<folder of the shell completions> -DMAN=<man> -P install_check.cmake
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
set(japanese_page ${PREFIX}/${MANDIR}/ja/man1/tobrino.1)
# The completions where bash-completion and zsh look for them below a prefix.
set(bash_completion ${PREFIX}/${DATADIR}/bash-completion/completions/tobrino)
set(zsh_completion ${PREFIX}/${DATADIR}/zsh/site-functions/_tobrino)
foreach(file IN ITEMS ${command} ${page} ${japanese_page} ${bash_completion} ${zsh_completion})
  if(NOT EXISTS ${file})
    fail("not installed: ${file}")
  endif()
endforeach()
foreach(pair IN ITEMS "${page}|${PAGE}" "${japanese_page}|${JAPANESE_PAGE}"
                      "${bash_completion}|${COMPLETIONS}/tobrino.bash"
                      "${zsh_completion}|${COMPLETIONS}/_tobrino")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 installed)
  list(GET pair 1 source)
  file(READ ${installed} installed_text)
  file(READ ${source} source_text)
  if(NOT installed_text STREQUAL source_text)
    fail("the installed file ${installed} differs from ${source}")
  endif()
endforeach()

execute_process(COMMAND ${command} --version OUTPUT_VARIABLE version RESULT_VARIABLE result)
# The version, then the commit the command was built from where it is known.
if(NOT result EQUAL 0 OR NOT version MATCHES "^Tobrino  1\\.07\n(commit [0-9a-f]+(-modified)?\n)?$")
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
# Each page as man shows it in its language, at a terminal's width.
foreach(pair IN ITEMS "${page}|C|tobrino - convert RIFF WAVE files"
                      "${japanese_page}|ja_JP.UTF-8|tobrino - RIFF WAVE ファイルを")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 shown_page)
  list(GET pair 1 locale)
  list(GET pair 2 name_line)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=${locale}
    ${MAN} --warnings -l ${shown_page}
    OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    fail("man --warnings on ${shown_page} (exit ${result}):\n${warnings}")
  endif()
  if(NOT shown MATCHES "${name_line}")
    fail("man shows no NAME line for ${shown_page}:\n${shown}")
  endif()
endforeach()
