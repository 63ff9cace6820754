# The shell completions that `cmake --install` puts beside the command and
# its manual pages, and the Debian package of the native build made of what
# it installs under /usr:
#   cmake --build build --target deb      build/tobrino_<version>_<arch>.deb
# Included by app/posix/CMakeLists.txt, where the command and its manual
# pages are installed.
set(completion ${PROJECT_SOURCE_DIR}/release/completion)
install(FILES ${completion}/tobrino.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tobrino)
# zsh's folder for local additions; the package moves it to Debian's folder
# for packaged completions.
install(FILES ${completion}/_tobrino DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)

set(TOBRINO_DEB_MAINTAINER "The Tobrino developers <tobrino@example.org>" CACHE STRING
  "the Maintainer field of the Debian package: a name and an address")

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT deb_architecture)
  set(deb_architecture amd64)
endif()
set(deb ${PROJECT_BINARY_DIR}/tobrino_${PROJECT_VERSION}_${deb_architecture}.deb)
# Where the release's tests find it.
set_property(GLOBAL PROPERTY TOBRINO_DEB ${deb})

if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -E echo
      "The Debian package is made from a Release build (this is ${CMAKE_BUILD_TYPE})"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
  return()
endif()

add_custom_target(deb
  COMMAND ${PROJECT_SOURCE_DIR}/release/deb/make_deb.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    ${PROJECT_VERSION} ${TOBRINO_DEB_MAINTAINER} ${TOBRINO_RELEASE_TIME} ${deb}
  BYPRODUCTS ${deb}
  VERBATIM)
add_dependencies(deb tobrino)
