# A consumer project (consumer/Makefile) converts its art with the installed
# tesmo.mk, beside the inputs and into a folder: the first make converts
# everything, the next does nothing, a touched or missing output is remade
# alone, and a broken input fails the build, names the file and leaves no
# output. make cannot handle spaces in names, so none are used here.
#   cmake -DWORK=<scratch folder> -DEXAMPLES=<examples/> -DPACKAGE_DIR=<tests/package/>
#         -DPREFIX=<installed tesmo> -P make_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

foreach(variable IN ITEMS WORK EXAMPLES PACKAGE_DIR PREFIX)
  if(NOT DEFINED ${variable})
    fail("${variable} is not set")
  endif()
endforeach()
find_program(make NAMES gmake make)
if(NOT make)
  message("package test: skipped: GNU make is not installed")
  return()
endif()
if(WORK MATCHES " " OR PREFIX MATCHES " ")
  message("package test: skipped: make cannot work in a folder whose path holds a space: ${WORK}")
  return()
endif()

set(project "${WORK}/project")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${PACKAGE_DIR}/consumer/Makefile" DESTINATION "${project}")
file(MAKE_DIRECTORY "${project}/art" "${project}/levels")
set(hero "${project}/art/hero.v2.qcg")
set(boss "${project}/art/boss.v2.qce")
set(level "${project}/levels/x.qcg.qsc")
file(COPY_FILE "${EXAMPLES}/sample.qcg" "${hero}")
file(COPY_FILE "${EXAMPLES}/sample.qcl" "${project}/art/palette.qcl")
file(COPY_FILE "${EXAMPLES}/sample.qce" "${boss}")
file(COPY_FILE "${EXAMPLES}/sample.qsc" "${level}")
file(COPY_FILE "${EXAMPLES}/sample.qce" "${project}/levels/walk.qce.old")
file(WRITE "${project}/art/notes.txt" "not art\n")
file(WRITE "${WORK}/broken.qcg" "0123456789")

set(hero_out "${project}/art/hero.chr")
set(boss_out "${project}/art/boss.v2.anm")
set(level_out "${project}/out/levels/x.scn")
set(walk_out "${project}/out/levels/walk.anm")
set(outputs "${hero_out}" "${project}/art/palette.pal" "${boss_out}" "${walk_out}" "${level_out}")
set(expected sample.chr sample.pal sample.anm sample.anm sample.scn)
set(all_inputs boss.v2.qce hero.v2.qcg palette.qcl walk.qce.old x.qcg.qsc)

# TESMO is left to its default: the tesmo installed with tesmo.mk.
set(make_command "${make}" -C "${project}" "TESMO_MK=${PREFIX}/share/tesmo/tesmo.mk" -j4)

expect_build("first make" COMMAND ${make_command} CONVERTS ${all_inputs})
foreach(output want IN ZIP_LISTS outputs expected)
  expect_same("${output}" "${EXAMPLES}/${want}")
endforeach()
execute_process(COMMAND ${make_command} -s outputs OUTPUT_VARIABLE listed)
if(NOT listed STREQUAL "art/hero.chr art/palette.pal art/boss.v2.anm out/levels/walk.anm out/levels/x.scn\n")
  fail("tesmo_assets gave: ${listed}")
endif()
file(GLOB left "${project}/art/*.tesmo-log*" "${project}/out/levels/.tesmo-*")
if(left)
  fail("the conversions left files behind: ${left}")
endif()

expect_build("second make" COMMAND ${make_command})

make_newer("${hero}" "${hero_out}")
expect_build("after touching hero.v2.qcg" COMMAND ${make_command} CONVERTS hero.v2.qcg)

file(REMOVE "${walk_out}")
expect_build("after removing walk.anm" COMMAND ${make_command} CONVERTS walk.qce.old)
expect_same("${walk_out}" "${EXAMPLES}/sample.anm")

find_program(iconv iconv)
# Refused inputs, converted beside themselves and in a folder of their own.
set(refused_inputs "${hero}" "${level}")
set(refused_outputs "${hero_out}" "${level_out}")
foreach(input output IN ZIP_LISTS refused_inputs refused_outputs)
  cmake_path(GET input FILENAME name)
  cmake_path(GET output PARENT_PATH folder)
  replace_input("${input}" "${WORK}/broken.qcg" "${output}")
  set(refused "${name}")
  if(iconv)
    list(APPEND refused "ファイルの中身がおかしい")
  endif()
  file(GLOB scraps "${folder}/*.tesmo-log*" "${folder}/.tesmo-*")
  expect_failure("a broken ${name}" COMMAND ${make_command} NAMING ${refused} GONE "${output}" ${scraps})
  expect_failure("a broken ${name}, again" COMMAND ${make_command} NAMING ${name} GONE "${output}")
  file(GLOB scraps "${folder}/*.tesmo-log*" "${folder}/.tesmo-*")
  if(scraps)
    fail("the failure left files behind: ${scraps}")
  endif()
endforeach()
replace_input("${hero}" "${EXAMPLES}/sample.qcg" "${hero_out}")
replace_input("${level}" "${EXAMPLES}/sample.qsc" "${level_out}")
expect_build("mended" COMMAND ${make_command} CONVERTS hero.v2.qcg x.qcg.qsc)
expect_same("${hero_out}" "${EXAMPLES}/sample.chr")
expect_same("${level_out}" "${EXAMPLES}/sample.scn")

# A cell file without its ANIM block: tesmo keeps a shortened .anm beside it.
replace_input("${boss}" "${PACKAGE_DIR}/noanim.qce" "${boss_out}")
expect_failure("boss.v2.qce without ANIM" COMMAND ${make_command} NAMING boss.v2.qce GONE "${boss_out}")
replace_input("${boss}" "${EXAMPLES}/sample.qce" "${boss_out}")
expect_build("boss.v2.qce mended" COMMAND ${make_command} CONVERTS boss.v2.qce)
expect_same("${boss_out}" "${EXAMPLES}/sample.anm")

# A tesmo that converts but also says something on standard error: once tesmo
# reports every file it did not convert whole there, that must fail.
set(fake "${WORK}/fake-tesmo")
file(WRITE "${fake}" "#!/bin/sh\n\"${PREFIX}/bin/tesmo\" \"$@\"\necho \"tesmo: $1: a word on standard error\" >&2\n")
file(CHMOD "${fake}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
make_newer("${hero}" "${hero_out}")
expect_failure("a word on standard error" COMMAND ${make_command} "TESMO=${fake}"
  NAMING hero.v2.qcg "a word on standard error" GONE "${hero_out}")

# Two inputs cut to one output name, and an input of no kind, stop make at once.
set(mistakes art/hero.qcg art/notes.txt)
set(texts "art/hero.chr, which another input already gives" "art/notes.txt is no kind of file")
foreach(mistake text IN ZIP_LISTS mistakes texts)
  execute_process(COMMAND ${make_command} -n "MISTAKE=${mistake}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  string(FIND "${log}" "${text}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    fail("the mistake ${mistake} did not stop make with \"${text}\" (${status}):\n${log}")
  endif()
endforeach()
message(STATUS "package test: the tesmo.mk consumer converted, settled, remade and failed as it should")
