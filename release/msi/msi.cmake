# The Windows installer tobrino-<version>-win64.msi of the cross build, made
# by the target release beside the archive (release/msi/make_msi.sh, with
# wixl): the stripped tobrino.exe and the archive's readme.txt, installed per
# user. Included by release/CMakeLists.txt, in a Release build.
include(${CMAKE_CURRENT_LIST_DIR}/codes.cmake)
tobrino_msi_codes(${PROJECT_VERSION} msi_product_code msi_package_code)
set(msi ${CMAKE_BINARY_DIR}/tobrino-${PROJECT_VERSION}-win64.msi)
set(msi_sources ${CMAKE_CURRENT_LIST_DIR}/tobrino.wxs ${CMAKE_CURRENT_LIST_DIR}/make_msi.sh)
add_custom_target(msi
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_msi.sh ${CMAKE_CURRENT_LIST_DIR}/tobrino.wxs
    $<TARGET_FILE:tobrino> ${readme} ${PROJECT_SOURCE_DIR}/resources/au.ico ${PROJECT_VERSION}
    ${TOBRINO_MSI_UPGRADE_CODE} ${msi_product_code} ${msi_package_code} ${TOBRINO_RELEASE_TIME}
    ${msi}
  BYPRODUCTS ${msi}
  DEPENDS ${readme} ${msi_sources}
  VERBATIM)
add_dependencies(msi tobrino)
add_dependencies(release msi)
