# tesmo_add_assets() and tesmo.mk must name each output as tesmo does, or a
# build would wait for a file that never comes. Each name below is given to
# the real tesmo in a folder of its own; the file it writes, the CMake
# function's name and tesmo.mk's name must all be the one in the table.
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
