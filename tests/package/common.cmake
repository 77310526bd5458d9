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
# the command fails, its log holds every text (each a line or less), and none
# of the paths exists.
function(expect_failure what)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND;NAMING;GONE")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(status EQUAL 0)
    fail("${what}: the build succeeded:\n${log}")
  endif()
  # CMake's messages are wrapped: a text is looked for with every run of
  # spaces and line breaks as one space.
  string(REGEX REPLACE "[ \n]+" " " flat "${log}")
  foreach(text IN LISTS arg_NAMING)
    string(FIND "${flat}" "${text}" at)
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

# expect_outputs(<folder> [<name>...]): the files of <folder> that are named
# as tesmo's outputs or its temporary files are exactly the names given.
function(expect_outputs folder)
  file(GLOB found RELATIVE "${folder}" "${folder}/*.chr" "${folder}/*.pal" "${folder}/*.scn" "${folder}/*.anm"
    "${folder}/.tesmo-*")
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT "${found}" STREQUAL "${expected}")
    fail("${folder} holds [${found}], expected [${expected}]")
  endif()
endfunction()

# tree_listing(<variable> <folder>): every file and folder under <folder>,
# with its size, to tell that a build wrote nothing there.
function(tree_listing variable folder)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  list(SORT paths)
  set(listing "")
  foreach(path IN LISTS paths)
    set(size "folder")
    if(NOT IS_DIRECTORY "${folder}/${path}")
      file(SIZE "${folder}/${path}" size)
    endif()
    list(APPEND listing "${path} ${size}")
  endforeach()
  set(${variable} "${listing}" PARENT_SCOPE)
endfunction()

# logging_tesmo(<script> <tesmo> <log>): writes <script>, which appends its
# arguments to <log>, one line per run with "|" after each, and runs <tesmo>.
# Each line is one write, so that runs at once do not mix their lines.
function(logging_tesmo script tesmo log)
  file(WRITE "${script}" "#!/bin/sh\nline=$(printf '%s|' \"$@\")\nprintf '%s\\n' \"$line\" >>'${log}'\nexec '${tesmo}' \"$@\"\n")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# expect_as_tesmo(<output> <tesmo> <input> [<option>...]): <output> holds what
# <tesmo> writes of <input> with the options given (into WORK, beside the rest).
function(expect_as_tesmo output tesmo input)
  cmake_path(GET output EXTENSION LAST_ONLY extension)
  set(expected "${WORK}/expected${extension}")
  execute_process(COMMAND "${tesmo}" -q -o "${expected}" ${ARGN} "${input}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${tesmo} did not convert ${input} with [${ARGN}] (${status})")
  endif()
  expect_same("${output}" "${expected}")
endfunction()

# doc_block(<variable> <document> <lead>): the text of the fenced block whose
# opening line ends <lead>, a regular expression, in <document>.
function(doc_block variable document lead)
  file(READ "${document}" text)
  string(REGEX MATCH "${lead}\n([^`]*)```" found "${text}")
  if(NOT found)
    fail("${document} holds no block after \"${lead}\"")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# fake_tesmo(<script> <log>): writes <script>, a stand-in for a tesmo 1.3.0
# that converts nothing: it logs its arguments to <log> as logging_tesmo does
# and leaves an empty file at the name after -o; for the arguments of options
# the tesmo of this tree may not take yet.
function(fake_tesmo script log)
  file(WRITE "${script}" "#!/bin/sh
if [ \"$1\" = --version ]; then echo 'tesmo 1.3.0'; exit 0; fi
line=$(printf '%s|' \"$@\")
printf '%s\\n' \"$line\" >>'${log}'
while [ $# -gt 0 ]; do
  if [ \"$1\" = -o ]; then : >\"$2\" || exit 1; fi
  shift
done
")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Sets build_tool to the program that GENERATOR's builds run (ninja or make);
# where there is none, says the test is skipped and ends the calling script.
macro(find_build_tool)
  set(tool ninja)
  if(GENERATOR STREQUAL "Unix Makefiles")
    set(tool make)
  endif()
  find_program(build_tool ${tool})
  if(NOT build_tool)
    message("package test: skipped: no ${tool} for the ${GENERATOR} generator")
    return()
  endif()
endmacro()

# configure_and_build(<what> <source> <build> [<configure argument>...]):
# configures <source> into <build> with Ninja and builds it, or fails
# naming <what> and the log.
function(configure_and_build what source build)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G Ninja ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("${what} did not configure (${status}):\n${log}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("${what} did not build (${status}):\n${log}")
  endif()
endfunction()
