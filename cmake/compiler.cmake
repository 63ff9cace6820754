# How every C++ source here is compiled, included by the top CMakeLists.txt
# and by tools/ when it is built alone: C++20 without extensions, a Release
# build unless another is asked for, every warning of -Wall -Wextra.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# The conversion's arithmetic is exact IEEE double precision in a fixed order:
# no fused multiply-add, no reassociation.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>
                    $<$<COMPILE_LANGUAGE:CXX>:-ffp-contract=off>)
