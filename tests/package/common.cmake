# Helpers of the package tests: builds whose conversions are counted, failures
# that must name their input, byte-for-byte comparisons.

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "package test: ${text}")
endfunction()

# The inputs a build's log says it converted, file names only, sorted: each
# conversion prints "Converting <input> with tesmo", in CMake and in make.
function(converted_inputs variable log)
  string(REGEX MATCHALL "Converting [^\n]* with tesmo" lines "${log}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^Converting (.*) with tesmo$" "\\1" input "${line}")
    cmake_path(GET input FILENAME name)
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# expect_build(<what> COMMAND <command>... [CONVERTS <input name>...]):
# the command succeeds and converts exactly the inputs named.
function(expect_build what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;CONVERTS")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("${what}: the build failed (${status}):\n${log}")
  endif()
  converted_inputs(converted "${log}")
  set(expected ${arg_CONVERTS})
  list(SORT expected)
  if(NOT "${converted}" STREQUAL "${expected}")
    fail("${what}: converted [${converted}], expected [${expected}]:\n${log}")
  endif()
endfunction()

# expect_failure(<what> COMMAND <command>... NAMING <text>... GONE <path>...):
# the command fails, its log holds every text, and none of the paths exists.
function(expect_failure what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;NAMING;GONE")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(status EQUAL 0)
    fail("${what}: the build succeeded:\n${log}")
  endif()
  foreach(text IN LISTS arg_NAMING)
    string(FIND "${log}" "${text}" at)
    if(at EQUAL -1)
      fail("${what}: the log does not say \"${text}\":\n${log}")
    endif()
  endforeach()
  foreach(path IN LISTS arg_GONE)
    if(EXISTS "${path}")
      fail("${what}: ${path} was left behind:\n${log}")
    endif()
  endforeach()
endfunction()

# expect_same(<file> <expected file>): the two hold the same bytes.
function(expect_same file expected)
  if(NOT EXISTS "${file}")
    fail("${file} is missing")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${file}" "${expected}" RESULT_VARIABLE differ)
  if(differ)
    file(READ "${file}" got HEX)
    file(READ "${expected}" want HEX)
    fail("${file} differs from ${expected}:\n  got  ${got}\n  want ${want}")
  endif()
endfunction()

# make_newer(<file> <than>): touches <file> until its time is later than that
# of <than>, however coarse the file system's clock.
function(make_newer file than)
  foreach(try RANGE 200)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${file}")
    file(TIMESTAMP "${file}" mine "%s%f" UTC)
    file(TIMESTAMP "${than}" theirs "%s%f" UTC)
    if(mine GREATER theirs)
      return()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 0.05)
  endforeach()
  fail("cannot make ${file} newer than ${than}")
endfunction()

# replace_input(<input> <source> <output>): gives <input> the bytes of <source>
# and makes it newer than <output>, if that exists.
function(replace_input input source output)
  file(COPY_FILE "${source}" "${input}")
  if(EXISTS "${output}")
    make_newer("${input}" "${output}")
  endif()
endfunction()
