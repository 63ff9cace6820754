# Draws the icon with tools/make_icon and compares it with the committed file.
#   cmake -DTOOL=make_icon -DOUT=drawn.ico -DEXPECTED=resources/au.ico -P compare_icon.cmake
execute_process(COMMAND ${TOOL} ${OUT} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "make_icon failed: ${drawn}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is not what make_icon draws; run: make_icon ${EXPECTED}")
endif()
