# The layers include only what lies below them:
#   platform -> diagnostics -> formats -> pass -> driver
#                        compression --/
# A file of one layer that includes a header of a higher layer (or a format
# that includes a platform header) fails this test, naming both.
#   cmake -DSOURCE_DIR=<tesmo's sources> -P layering_test.cmake
cmake_minimum_required(VERSION 3.25)

# Each layer, and the folders its files may include from.
set(allowed_platform platform)
set(allowed_diagnostics diagnostics platform)
set(allowed_compression compression)
set(allowed_formats formats diagnostics)
set(allowed_pass pass formats compression diagnostics platform)
set(allowed_driver driver pass formats compression diagnostics platform)
set(layers platform diagnostics compression formats pass driver)

set(problems "")
foreach(layer IN LISTS layers)
  file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.cpp" "${SOURCE_DIR}/${layer}/*.hpp")
  if(NOT sources)
    list(APPEND problems "${layer}/ holds no sources")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]*" folder "${header}")
      if(NOT folder IN_LIST allowed_${layer})
        list(APPEND problems "${source} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " shown)
  message(FATAL_ERROR "layering_test: includes against the direction of the layers:\n  ${shown}")
endif()
message(STATUS "layering_test: every include runs down the layers")
