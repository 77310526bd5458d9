# Clean builds, many times over and with many jobs, of a project whose art is
# read by two more targets: "pack" lists the outputs (OUTPUTS) in its DEPENDS
# only, so that the Makefile generators run each conversion in both "art"
# and "pack", often at once; "bundle" also depends on "art", as the README
# advises. Every build must succeed with every output whole, both packs
# right and no temporary file left; a broken input then fails the build, shows
# tesmo's line and leaves no output for it.
#   cmake -DGENERATOR=<generator> -DWORK=<scratch folder> -DEXAMPLES=<examples/>
#         -DPREFIX=<installed tesmo> [-DBUILDS=<count>] -P parallel_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

foreach(variable IN ITEMS GENERATOR WORK EXAMPLES PREFIX)
  if(NOT DEFINED ${variable})
    fail("${variable} is not set")
  endif()
endforeach()
find_build_tool()  # or the test is skipped
if(NOT DEFINED BUILDS)
  set(BUILDS 8)
endif()

set(source "${WORK}/parallel source")
set(build "${WORK}/parallel build")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${source}/art")

# 8 inputs of each kind, each a copy of a sample; the packs hold the outputs
# in this order.
set(inputs "")
set(names "")
set(want "")
foreach(i RANGE 1 8)
  foreach(kind IN ITEMS "qcg;chr" "qcl;pal" "qsc;scn" "qce;anm")
    list(GET kind 0 from)
    list(GET kind 1 to)
    set(input "art/tile ${i}.${from}")
    file(COPY_FILE "${EXAMPLES}/sample.${from}" "${source}/${input}")
    list(APPEND inputs "\"${input}\"")
    list(APPEND names "tile ${i}.${to}")
    file(READ "${EXAMPLES}/sample.${to}" bytes HEX)
    string(APPEND want "${bytes}")
  endforeach()
endforeach()
list(LENGTH inputs count)
list(JOIN inputs " " inputs)
file(WRITE "${source}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(parallel LANGUAGES NONE)
find_package(tesmo 1.1 REQUIRED)
tesmo_add_assets(art OUTPUT_DIRECTORY out OUTPUTS outputs FILES ${inputs})
foreach(pack IN ITEMS pack bundle)
  add_custom_command(OUTPUT \${pack}.bin COMMAND \"\${CMAKE_COMMAND}\" -E cat \${outputs} > \${pack}.bin
    DEPENDS \${outputs} VERBATIM)
  add_custom_target(\${pack} ALL DEPENDS \${pack}.bin)
endforeach()
add_dependencies(bundle art)
")

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("the project did not configure (${status}):\n${log}")
endif()

set(twice 0)
foreach(round RANGE 1 ${BUILDS})
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target clean
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0 OR EXISTS "${build}/pack.bin")
    fail("clean before build ${round} failed (${status}):\n${log}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --parallel 32
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("clean build ${round} failed (${status}):\n${log}")
  endif()
  foreach(pack IN ITEMS pack bundle)
    file(READ "${build}/${pack}.bin" got HEX)
    if(NOT got STREQUAL want)
      fail("clean build ${round}: ${pack}.bin is not every output whole, in order:\n${log}")
    endif()
  endforeach()
  expect_outputs("${build}/out" ${names})
  # How often one input was converted by two targets: shown, not required.
  string(REGEX MATCHALL "Converting [^\n]* with tesmo" conversions "${log}")
  list(LENGTH conversions converted)
  math(EXPR twice "${twice} + ${converted} - ${count}")
endforeach()
message(STATUS "package test: ${BUILDS} clean builds with ${GENERATOR}; ${twice} conversions ran a second time")

# One broken input among the rest: the build fails with tesmo's line, and no
# output stands for it, nor any temporary file.
file(WRITE "${source}/art/tile 7.qcg" "0123456789")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target clean)
expect_failure("a broken tile 7.qcg" COMMAND "${CMAKE_COMMAND}" --build "${build}" --parallel 32
  NAMING "art/tile 7.qcg: broken character file" GONE "${build}/out/tile 7.chr")
file(GLOB left "${build}/out/.tesmo-*")
if(left)
  fail("the failed build left temporary files: ${left}")
endif()
message(STATUS "package test: the ${GENERATOR} clean builds converted every input whole")
