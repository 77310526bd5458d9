# A consumer project (consumer/CMakeLists.txt) converts its art through
# tesmo_add_assets(), in folders whose names hold spaces: the first build
# converts everything, the next does nothing, a touched or missing output is
# remade alone, and a broken input fails the build, names the file and leaves
# no output.
#   cmake -DGENERATOR=<generator> -DWORK=<scratch folder> -DEXAMPLES=<examples/>
#         -DPACKAGE_DIR=<tests/package/> (-DPREFIX=<installed tesmo> | -DTESMO_SOURCE_DIR=<tesmo's sources>)
#         [-DCHECK_ONCE=ON] -P consumer_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

foreach(variable IN ITEMS GENERATOR WORK EXAMPLES PACKAGE_DIR)
  if(NOT DEFINED ${variable})
    fail("${variable} is not set")
  endif()
endforeach()
set(tool ninja)
if(GENERATOR STREQUAL "Unix Makefiles")
  set(tool make)
endif()
find_program(build_tool ${tool})
if(NOT build_tool)
  message("package test: skipped: no ${tool} for the ${GENERATOR} generator")
  return()
endif()

set(source "${WORK}/consumer source")
set(build "${WORK}/consumer build")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${PACKAGE_DIR}/consumer/CMakeLists.txt" DESTINATION "${source}")
file(MAKE_DIRECTORY "${source}/art dir" "${source}/levels dir")
set(hero "${source}/art dir/hero.v2.qcg")
set(boss "${source}/art dir/boss.v2.qce")
file(COPY_FILE "${EXAMPLES}/sample.qcg" "${hero}")
file(COPY_FILE "${EXAMPLES}/sample.qcl" "${source}/art dir/my palette.qcl")
file(COPY_FILE "${EXAMPLES}/sample.qce" "${boss}")
file(COPY_FILE "${EXAMPLES}/sample.qsc" "${source}/levels dir/x.qcg.qsc")
file(COPY_FILE "${EXAMPLES}/sample.qce" "${source}/levels dir/walk.qce.old")
file(WRITE "${source}/art dir/notes.txt" "not art\n")
file(WRITE "${WORK}/broken.qcg" "0123456789")

# Each output, by tesmo's naming, and what it must hold.
set(hero_out "${build}/hero.chr")
set(boss_out "${build}/boss.v2.anm")
set(walk_out "${build}/out dir/levels/walk.anm")
set(outputs "${hero_out}" "${build}/my palette.pal" "${boss_out}" "${build}/out dir/levels/x.scn" "${walk_out}")
set(expected sample.chr sample.pal sample.anm sample.scn sample.anm)
set(all_inputs boss.v2.qce hero.v2.qcg "my palette.qcl" walk.qce.old x.qcg.qsc)

if(DEFINED TESMO_SOURCE_DIR)
  # As a subproject tesmo builds neither its tests nor, so, GoogleTest: this
  # configure fails if it tries.
  set(route "-DTESMO_SOURCE_DIR=${TESMO_SOURCE_DIR}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
            -DTESMO_GOOGLETEST_SOURCE_DIR=${WORK}/no-googletest)
else()
  set(route "-DCMAKE_PREFIX_PATH=${PREFIX}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}" ${route}
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("the consumer did not configure (${status}):\n${log}")
endif()
set(build_command "${CMAKE_COMMAND}" --build "${build}" --parallel 4)

expect_build("first build" COMMAND ${build_command} CONVERTS ${all_inputs})
foreach(output want IN ZIP_LISTS outputs expected)
  expect_same("${output}" "${EXAMPLES}/${want}")
endforeach()
file(READ "${build}/art-outputs.txt" listed)
if(NOT listed STREQUAL "${hero_out};${build}/my palette.pal;${boss_out}")
  fail("OUTPUTS gave: ${listed}")
endif()
file(GLOB_RECURSE left "${build}/CMakeFiles/tesmo-*/*")
if(left)
  fail("the conversions left files behind: ${left}")
endif()

expect_build("second build" COMMAND ${build_command})

make_newer("${hero}" "${hero_out}")
expect_build("after touching hero.v2.qcg" COMMAND ${build_command} CONVERTS hero.v2.qcg)

file(REMOVE "${walk_out}")
expect_build("after removing walk.anm" COMMAND ${build_command} CONVERTS walk.qce.old)
expect_same("${walk_out}" "${EXAMPLES}/sample.anm")

# A character file cut short: tesmo refuses it and writes nothing; the old
# output must go too, on this build and the next.
replace_input("${hero}" "${WORK}/broken.qcg" "${hero_out}")
find_program(iconv iconv)
set(refused "hero.v2.qcg")
if(iconv)
  list(APPEND refused "qcgファイルの中身がおかしい")
endif()
expect_failure("a broken hero.v2.qcg" COMMAND ${build_command} NAMING ${refused} GONE "${hero_out}")
expect_failure("a broken hero.v2.qcg, again" COMMAND ${build_command} NAMING hero.v2.qcg GONE "${hero_out}")
replace_input("${hero}" "${EXAMPLES}/sample.qcg" "${hero_out}")
expect_build("hero.v2.qcg mended" COMMAND ${build_command} CONVERTS hero.v2.qcg)
expect_same("${hero_out}" "${EXAMPLES}/sample.chr")

# A cell file without its ANIM block: tesmo keeps a shortened .anm and prints
# no completion line; that must fail as well and leave no .anm. noanim.qce is
# "CHAR", 8 bytes, size 4, 4 data bytes, then "ACTL", 4 bytes, count 1,
# 2 bytes and one 12-byte entry, and nothing after.
replace_input("${boss}" "${PACKAGE_DIR}/noanim.qce" "${boss_out}")
set(refused "boss.v2.qce")
if(iconv)
  list(APPEND refused "ANIMデータがありません")
endif()
expect_failure("boss.v2.qce without ANIM" COMMAND ${build_command} NAMING ${refused} GONE "${boss_out}")
foreach(output IN LISTS outputs)
  if(NOT output STREQUAL boss_out AND NOT EXISTS "${output}")
    fail("the failure took ${output} with it")
  endif()
endforeach()
replace_input("${boss}" "${EXAMPLES}/sample.qce" "${boss_out}")
expect_build("boss.v2.qce mended" COMMAND ${build_command} CONVERTS boss.v2.qce)
expect_same("${boss_out}" "${EXAMPLES}/sample.anm")

if(DEFINED TESMO_SOURCE_DIR)
  # The consumer's install holds nothing of tesmo's.
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${WORK}/installed"
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  file(GLOB_RECURSE installed "${WORK}/installed/*")
  if(NOT status EQUAL 0 OR installed)
    fail("the consumer's install (${status}) put in: ${installed}\n${log}")
  endif()
endif()

# Checks that need one generator only.
if(CHECK_ONCE)
  # A tesmo that converts but also says something on standard error: once
  # tesmo reports every file it did not convert whole there, that must fail.
  set(fake "${WORK}/fake prefix")
  file(COPY "${PREFIX}/share/cmake" DESTINATION "${fake}/share")
  file(WRITE "${fake}/bin/tesmo" "#!/bin/sh\n\"${PREFIX}/bin/tesmo\" \"$@\"\necho \"tesmo: $1: a word on standard error\" >&2\n")
  file(CHMOD "${fake}/bin/tesmo" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK}/stderr build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${fake}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("the consumer did not configure with the fake tesmo (${status}):\n${log}")
  endif()
  string(REPLACE "${build}" "${WORK}/stderr build" stderr_outputs "${outputs}")
  expect_failure("a word on standard error" COMMAND "${CMAKE_COMMAND}" --build "${WORK}/stderr build"
    NAMING "tesmo wrote to standard error" "a word on standard error" GONE ${stderr_outputs})

  # Two inputs cut to one output name, and an input of no kind, stop the configure.
  set(mistakes "same output" "no kind")
  set(texts "hero.chr, which another input already gives" "notes.txt is no kind of file")
  foreach(mistake text IN ZIP_LISTS mistakes texts)
    string(MAKE_C_IDENTIFIER "${mistake}" folder)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK}/${folder}" -G "${GENERATOR}" ${route}
      "-DCONSUMER_MISTAKE=${mistake}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
    string(REGEX REPLACE "[ \n]+" " " flat "${log}")
    string(FIND "${flat}" "${text}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      fail("the mistake \"${mistake}\" did not stop the configure with \"${text}\" (${status}):\n${log}")
    endif()
  endforeach()
endif()
message(STATUS "package test: the ${GENERATOR} consumer converted, settled, remade and failed as it should")
