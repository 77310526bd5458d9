# tesmo_add_assets() and tesmo.mk must name each output as tesmo does, or a
# build would wait for a file that never comes. Each name below is given to
# the real tesmo in a folder of its own; the file it writes, the CMake
# function's name and tesmo.mk's name must all be the one in the table.
# Then names that the shell or a build file could read as more than a name
# go through tesmo_add_assets() as they are, with Ninja and with Makefiles.
#   cmake -DTESMO=<tesmo> -DSOURCE_DIR=<tesmo's sources> -DMAKE_MODULE=<the tesmo.mk the build wrote>
#         -DWORK=<scratch folder> -P naming_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
include("${SOURCE_DIR}/cmake/TesmoAssets.cmake")

# input name, then the output's name or "-" for none
set(cases
  hero.v2.qcg     hero.chr      # cut at the first "."
  boss.v2.qce     boss.v2.anm   # a cell file: cut at the first ".qce"
  a.qce.old       a.anm
  a.b.qce.c.qce   a.b.anm
  x.qcg.qsc       x.scn         # .qsc is looked for first, then .qcg, .qcl, .qce
  a.qcl.qcg       a.chr
  a.qce.qcl       a.pal
  .qcg            .chr
  -dash.qsc       -dash.scn     # not taken for a switch
  upper.QCG       -             # case-sensitive
  notes.txt       -
  "my hero.v2.qcg" "my hero.chr")
set(samples .chr sample.qcg .pal sample.qcl .scn sample.qsc .anm sample.qce)

file(REMOVE_RECURSE "${WORK}")
set(make_checks "")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(at RANGE 0 ${last} 2)
  math(EXPR next "${at} + 1")
  list(GET cases ${at} name)
  list(GET cases ${next} want)
  if(want STREQUAL "-")
    set(want "")
  endif()

  tesmo_output_name(got "art/${name}")
  if(NOT got STREQUAL want)
    fail("tesmo_output_name(${name}) is \"${got}\", not \"${want}\"")
  endif()
  if(NOT name MATCHES " ")
    string(APPEND make_checks "$(info ${name}=$(call tesmo_output_name,art/${name}))\n")
  endif()

  # A valid input of the kind the table expects, so that tesmo writes it whole.
  set(sample sample.qcg)
  if(want)
    string(REGEX MATCH "[.][a-z]+$" extension "${want}")
    list(FIND samples "${extension}" found)
    math(EXPR found "${found} + 1")
    list(GET samples ${found} sample)
  endif()
  set(folder "${WORK}/case-${at}")
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE_DIR}/examples/${sample}" "${folder}/${name}")
  execute_process(COMMAND "${TESMO}" "./${name}" WORKING_DIRECTORY "${folder}" OUTPUT_QUIET ERROR_QUIET)
  file(GLOB written RELATIVE "${folder}" "${folder}/*" "${folder}/.*")
  list(REMOVE_ITEM written "${name}")
  if(NOT "${written}" STREQUAL "${want}")
    fail("tesmo wrote [${written}] for ${name}, the table says [${want}]")
  endif()
endforeach()

# Each name holds what the shell would read (a glob, "!", "{"), and nothing
# that CMake quotes (a space, "(", "$"...), so that the shell sees it bare;
# beside it stand names that it could be taken for (h1.qcg for h[1].qcg),
# holding other pixels. The Makefile generators refuse "[", "?", "*" and ":",
# which make reads in a rule's names.
foreach(generator IN ITEMS Ninja "Unix Makefiles")
  set(tool ninja)
  set(names "e!x.qcg" "b{1.qcg" "h=i.qcg" "p%c.qcg" "a,b.qcg" "x@y.qcg")
  set(decoys "")
  set(touched "e!x.qcg")
  if(generator STREQUAL "Ninja")
    list(APPEND names "h[1].qcg" "q?.qcg" "c:d.qcg" "v]w[.qcg")
    set(decoys "h1.qcg" "qa.qcg")
    set(touched "h[1].qcg")
  else()
    set(tool make)
  endif()
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message("package test: skipped the names with ${generator}: no ${tool}")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${generator}" folder)
  set(project "${WORK}/${folder}")
  file(MAKE_DIRECTORY "${project}/art")
  foreach(name IN LISTS names)
    file(COPY_FILE "${SOURCE_DIR}/examples/sample.qcg" "${project}/art/${name}")
  endforeach()
  foreach(name IN LISTS decoys)
    file(COPY_FILE "${SOURCE_DIR}/tests/package/second-taller.qcg" "${project}/art/${name}")
  endforeach()
  file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(names LANGUAGES NONE)
include(\"${SOURCE_DIR}/cmake/TesmoAssets.cmake\")
file(GLOB names RELATIVE \"\${CMAKE_CURRENT_SOURCE_DIR}\" \"\${CMAKE_CURRENT_SOURCE_DIR}/art/*.qcg\")
tesmo_add_assets(names FILES \${names} OUTPUT_DIRECTORY out)
")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${project}/build" -G "${generator}"
    "-DTESMO_EXECUTABLE=${TESMO}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("the names did not configure with ${generator} (${status}):\n${log}")
  endif()
  expect_build("the names with ${generator}" COMMAND "${CMAKE_COMMAND}" --build "${project}/build"
    CONVERTS ${names} ${decoys})
  foreach(name IN LISTS names decoys)
    string(REGEX REPLACE "[.]qcg$" ".chr" output "${project}/build/out/${name}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${output}" "${SOURCE_DIR}/examples/sample.chr"
      RESULT_VARIABLE differ)
    if(NOT EXISTS "${output}" OR (differ AND name IN_LIST names) OR (NOT differ AND name IN_LIST decoys))
      fail("with ${generator}, ${output} is missing, or is not made of ${name}")
    endif()
  endforeach()
  string(REGEX REPLACE "[.]qcg$" ".chr" output "${project}/build/out/${touched}")
  make_newer("${project}/art/${touched}" "${output}")
  expect_build("the names with ${generator}, ${touched} touched" COMMAND "${CMAKE_COMMAND}" --build "${project}/build"
    CONVERTS "${touched}")
endforeach()

find_program(make NAMES gmake make)
if(NOT make)
  message("package test: skipped the tesmo.mk names: GNU make is not installed")
  return()
endif()
file(WRITE "${WORK}/Makefile" "include ${MAKE_MODULE}\n${make_checks}all: ;\n")
execute_process(COMMAND "${make}" -s -C "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
foreach(at RANGE 0 ${last} 2)
  math(EXPR next "${at} + 1")
  list(GET cases ${at} name)
  list(GET cases ${next} want)
  if(want STREQUAL "-")
    set(want "")
  endif()
  if(name MATCHES " ")
    continue()
  endif()
  string(FIND "\n${log}" "\n${name}=${want}\n" found)
  if(NOT status EQUAL 0 OR found EQUAL -1)
    fail("tesmo.mk does not name ${name} \"${want}\" (${status}):\n${log}")
  endif()
endforeach()
message(STATUS "package test: tesmo_add_assets, tesmo.mk and tesmo name every output alike")
