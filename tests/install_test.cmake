# Installs a build into a scratch prefix and checks what lands there: the tool
# in bin/, its manual page in share/man/man1/, the tool starting from its new
# place, and the page rendering without a single groff warning.
#   cmake -DBUILD_DIR=<build dir> -DPREFIX=<scratch prefix> -P install_test.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable BUILD_DIR PREFIX)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install_test: ${variable} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install_test: cmake --install failed (${status}):\n${out}${err}")
endif()

set(tool "${PREFIX}/bin/tesmo")
set(page "${PREFIX}/share/man/man1/tesmo.1")
foreach(file IN ITEMS "${tool}" "${page}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "install_test: not installed: ${file}")
  endif()
endforeach()

# Started without arguments, the installed tool prints its two usage lines.
execute_process(COMMAND "${tool}" RESULT_VARIABLE status OUTPUT_VARIABLE usage)
if(NOT status EQUAL 0 OR NOT usage MATCHES "^usage:\n")
  message(FATAL_ERROR "install_test: the installed tool did not start as expected (${status}): ${usage}")
endif()

# The page must be more than the placeholder it replaced.
file(READ "${page}" source)
# Its sections, in the order of man-pages(7): what it is and how it is
# called first, the guarantees after the exit status, COPYRIGHT and SEE ALSO last.
string(REGEX MATCHALL "\n\\.SH [^\n]*" headings "${source}")
list(TRANSFORM headings REPLACE "^\n\\.SH \"?([^\"]*)\"?$" "\\1")
set(order NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" GUARANTEES "OUTPUT FILES" MESSAGES DIAGNOSTICS ENVIRONMENT
  FILES EXAMPLES COPYRIGHT "SEE ALSO")
if(NOT headings STREQUAL order)
  message(FATAL_ERROR "install_test: the manual page's sections are [${headings}], not [${order}]")
endif()

# Render it with every groff warning on (-ww), on groff's default device, on
# a terminal's and in plain ASCII; any warning is a failure.
find_program(GROFF groff)
if(NOT GROFF)
  message("install_test: skipped the rendering check: groff is not installed (Debian: groff-base)")
  return()
endif()
foreach(device IN ITEMS "" -Tutf8 -Tascii)
  execute_process(COMMAND "${GROFF}" -man ${device} -ww -z "${page}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "install_test: groff ${device} reports on ${page} (${status}):\n${warnings}")
  endif()
endforeach()
execute_process(COMMAND "${GROFF}" -k -man -Tutf8 -P-cbou "${page}"
  RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT rendered MATCHES "EXIT STATUS")
  message(FATAL_ERROR "install_test: the page did not render (${status}):\n${warnings}")
endif()
message(STATUS "install_test: ${tool} and ${page} are in place; the page renders cleanly")
