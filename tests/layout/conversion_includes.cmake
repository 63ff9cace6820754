# Fails when a file in conversion/ includes anything but the C++ standard
# library and conversion/ itself: no OS or compiler header, nothing of frontend/, settings_file/, platform/,
# settings/ or app/. Run as cmake -DSOURCE_DIR=... -P conversion_includes.cmake
# With -DFOLDER=... and -DALLOWED=... (patterns of the project's headers it
# may include), the same for the files directly in another folder.
set(standard
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

if(NOT FOLDER)
  set(FOLDER conversion)
endif()
if(NOT ALLOWED)
  set(ALLOWED "^conversion/")
endif()
file(GLOB sources ${SOURCE_DIR}/${FOLDER}/*)
set(faults "")
set(seen 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    math(EXPR seen "${seen} + 1")
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      list(FIND standard "${CMAKE_MATCH_1}" at)
      if(at EQUAL -1)
        string(APPEND faults "\n  ${source}: <${CMAKE_MATCH_1}> is not of the standard library")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      set(allowed FALSE)
      foreach(pattern IN LISTS ALLOWED)
        if(header MATCHES "${pattern}")
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        string(APPEND faults "\n  ${source}: \"${header}\" is not one ${FOLDER}/ may include")
      endif()
    else()
      string(APPEND faults "\n  ${source}: an include that names no header: ${line}")
    endif()
  endforeach()
endforeach()
if(seen EQUAL 0)
  message(FATAL_ERROR "no include found in ${SOURCE_DIR}/${FOLDER}")
endif()
if(faults)
  message(FATAL_ERROR "${FOLDER}/ reaches outside what it may:${faults}")
endif()
message(STATUS "${seen} includes in ${FOLDER}/, each of the standard library or of ${ALLOWED}")
