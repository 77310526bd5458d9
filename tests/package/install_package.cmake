# Installs a build into a scratch prefix for the consumer tests, and checks the
# parts of the install that they do not use: the docs and the licence, as in
# the sources, and the manual page naming where the docs are installed.
#   cmake -DBUILD_DIR=<build dir> -DPREFIX=<scratch prefix> -DSOURCE_DIR=<tesmo's sources>
#         -DDOCDIR=<docs folder, relative> -DFULL_DOCDIR=<the same with its prefix> -P install_package.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}):\n${log}")
endif()

foreach(file IN ITEMS share/cmake/tesmo/tesmoConfig.cmake share/cmake/tesmo/tesmoConfigVersion.cmake
                      share/tesmo/tesmo.mk)
  if(NOT EXISTS "${PREFIX}/${file}")
    fail("not installed: ${PREFIX}/${file}")
  endif()
endforeach()
expect_same("${PREFIX}/${DOCDIR}/README.md" "${SOURCE_DIR}/README.md")
expect_same("${PREFIX}/${DOCDIR}/formats.md" "${SOURCE_DIR}/docs/formats.md")
expect_same("${PREFIX}/${DOCDIR}/LICENSE" "${SOURCE_DIR}/LICENSE")

file(READ "${PREFIX}/share/man/man1/tesmo.1" page)
string(FIND "${page}" "\n.SH SEE ALSO\n" see_also)
string(FIND "${page}" "\n.I ${FULL_DOCDIR}/formats.md\n" named)
if(see_also EQUAL -1 OR named LESS see_also)
  fail("the manual page's SEE ALSO does not name ${FULL_DOCDIR}/formats.md")
endif()
message(STATUS "package test: installed into ${PREFIX}")
