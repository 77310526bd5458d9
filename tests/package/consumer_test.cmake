# A consumer project (consumer/CMakeLists.txt) converts its art through
# tesmo_add_assets(), in folders whose names hold spaces: the first build
# converts everything, writes nothing else and nothing into the sources, the
# next does nothing, a touched or missing output is remade alone, and a broken
# input fails the build, shows tesmo's line and leaves no output.
#   cmake -DGENERATOR=<generator> -DWORK=<scratch folder> -DEXAMPLES=<examples/>
#         -DPACKAGE_DIR=<tests/package/> (-DPREFIX=<installed tesmo> | -DTESMO_SOURCE_DIR=<tesmo's sources>)
#         [-DTOOLCHAIN=<toolchain file>] [-DHOST_TESMO=<tesmo>] [-DCHECK_ONCE=ON] -P consumer_test.cmake
# TOOLCHAIN makes it a cross build that also compiles a game; HOST_TESMO is
# run, through a script that logs its arguments, as TESMO_EXECUTABLE.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

foreach(variable IN ITEMS GENERATOR WORK EXAMPLES PACKAGE_DIR)
  if(NOT DEFINED ${variable})
    fail("${variable} is not set")
  endif()
endforeach()
find_build_tool()  # or the test is skipped
if(DEFINED TOOLCHAIN)
  # The C++ compiler the toolchain file names.
  file(STRINGS "${TOOLCHAIN}" triple REGEX "^set[(]TESMO_MINGW_TRIPLE ")
  string(REGEX REPLACE "^set[(]TESMO_MINGW_TRIPLE ([^)]*)[)]$" "\\1" triple "${triple}")
  find_program(cross_compiler "${triple}-g++-posix")
  if(NOT cross_compiler)
    message("package test: skipped: no ${triple}-g++-posix for ${TOOLCHAIN} (MinGW-w64 is not installed)")
    return()
  endif()
endif()

set(source "${WORK}/consumer source")
set(build "${WORK}/consumer build")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${PACKAGE_DIR}/consumer/CMakeLists.txt" "${PACKAGE_DIR}/consumer/game.cpp" DESTINATION "${source}")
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
tree_listing(sources_before "${source}")

# Each output, by tesmo's naming, and what it must hold.
set(hero_out "${build}/hero.chr")
set(boss_out "${build}/boss.v2.anm")
set(walk_out "${build}/out dir/levels/walk.anm")
set(outputs "${hero_out}" "${build}/my palette.pal" "${boss_out}" "${build}/out dir/levels/x.scn" "${walk_out}")
set(expected sample.chr sample.pal sample.anm sample.scn sample.anm)
set(all_inputs boss.v2.qce hero.v2.qcg "my palette.qcl" walk.qce.old x.qcg.qsc)
set(inputs "${hero}" "${source}/art dir/my palette.qcl" "${boss}" "${source}/levels dir/x.qcg.qsc"
  "${source}/levels dir/walk.qce.old")

# The pack the second target makes of the art: the three outputs back to back.
function(expect_pack)
  foreach(sample IN ITEMS sample.chr sample.pal sample.anm)
    file(READ "${EXAMPLES}/${sample}" bytes HEX)
    string(APPEND want "${bytes}")
  endforeach()
  file(READ "${build}/art.pack" got HEX)
  if(NOT got STREQUAL want)
    fail("art.pack is not the art's outputs back to back:\n  got  ${got}\n  want ${want}")
  endif()
endfunction()

if(DEFINED TESMO_SOURCE_DIR)
  # As a subproject tesmo builds neither its tests nor, so, GoogleTest: this
  # configure fails if it tries.
  set(route "-DTESMO_SOURCE_DIR=${TESMO_SOURCE_DIR}" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
            -DTESMO_GOOGLETEST_SOURCE_DIR=${WORK}/no-googletest)
elseif(DEFINED TOOLCHAIN)
  # The toolchain looks for packages in the target's system root only; the
  # README's one line for a tesmo installed on the build machine.
  set(route "-Dtesmo_DIR=${PREFIX}/share/cmake/tesmo")
else()
  set(route "-DCMAKE_PREFIX_PATH=${PREFIX}")
endif()
if(DEFINED TOOLCHAIN)
  list(APPEND route "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" -DCONSUMER_GAME=ON)
  # As an SDK's environment script leaves it: the cross compiler in CC and
  # CXX, which the tesmo for the build machine must not take.
  string(REGEX REPLACE "g[+][+]-posix$" "gcc-posix" cross_c_compiler "${cross_compiler}")
  set(ENV{CC} "${cross_c_compiler}")
  set(ENV{CXX} "${cross_compiler}")
endif()
if(DEFINED HOST_TESMO)
  set(log "${WORK}/host tesmo.log")
  logging_tesmo("${WORK}/host tesmo" "${HOST_TESMO}" "${log}")
  list(APPEND route "-DTESMO_EXECUTABLE=${WORK}/host tesmo")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}" ${route}
  RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
if(NOT status EQUAL 0)
  fail("the consumer did not configure (${status}):\n${log_text}")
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
expect_pack()
# Nothing else where the outputs go, and nothing at all in the sources.
expect_outputs("${build}" hero.chr "my palette.pal" boss.v2.anm)
expect_outputs("${build}/out dir/levels" x.scn walk.anm)
tree_listing(sources_after "${source}")
if(NOT sources_after STREQUAL sources_before)
  fail("the build wrote into the sources:\n  before ${sources_before}\n  after  ${sources_after}")
endif()

# Which tesmo ran: the logging script, asked for its version at the configure
# and then given exactly -q -o <output> <input>; or, in a cross build of
# tesmo's sources, one built for this machine.
set(host_build "${build}/_deps/tesmo-build/host")
if(DEFINED HOST_TESMO)
  file(STRINGS "${log}" runs)
  set(expected_runs "--version|")
  foreach(input output IN ZIP_LISTS inputs outputs)
    list(APPEND expected_runs "-q|-o|${output}|${input}|")
  endforeach()
  list(SORT runs)
  list(SORT expected_runs)
  if(NOT runs STREQUAL expected_runs)
    fail("TESMO_EXECUTABLE ran as [${runs}], expected [${expected_runs}]")
  endif()
  if(EXISTS "${host_build}")
    fail("with TESMO_EXECUTABLE set, tesmo was built for the build machine all the same: ${host_build}")
  endif()
elseif(DEFINED TOOLCHAIN AND DEFINED TESMO_SOURCE_DIR AND NOT EXISTS "${host_build}/bin/tesmo")
  fail("no tesmo was built for the build machine in ${host_build}")
endif()
if(DEFINED TOOLCHAIN)
  # A Windows program: it begins with "MZ".
  file(READ "${build}/game.exe" magic LIMIT 2 HEX)
  if(NOT magic STREQUAL "4d5a")
    fail("the cross build made no Windows game.exe")
  endif()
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
set(refused "art dir/hero.v2.qcg: broken character file")
expect_failure("a broken hero.v2.qcg" COMMAND ${build_command} NAMING "${refused}" GONE "${hero_out}")
expect_failure("a broken hero.v2.qcg, again" COMMAND ${build_command} NAMING "${refused}" GONE "${hero_out}")
replace_input("${hero}" "${EXAMPLES}/sample.qcg" "${hero_out}")
expect_build("hero.v2.qcg mended" COMMAND ${build_command} CONVERTS hero.v2.qcg)
expect_same("${hero_out}" "${EXAMPLES}/sample.chr")
expect_pack()

# A cell file without its ANIM block: tesmo keeps a shortened .anm and exits
# with 1; that must fail as well and leave no .anm. noanim.qce is "CHAR",
# 8 bytes, size 4, 4 data bytes, then "ACTL", 4 bytes, count 1, 2 bytes and
# one 12-byte entry, and nothing after.
replace_input("${boss}" "${PACKAGE_DIR}/noanim.qce" "${boss_out}")
set(refused "art dir/boss.v2.qce: no ANIM block")
expect_failure("boss.v2.qce without ANIM" COMMAND ${build_command} NAMING "${refused}" GONE "${boss_out}")
expect_failure("boss.v2.qce without ANIM, again" COMMAND ${build_command} NAMING "${refused}" GONE "${boss_out}")
foreach(output IN LISTS outputs)
  if(NOT output STREQUAL boss_out AND NOT EXISTS "${output}")
    fail("the failure took ${output} with it")
  endif()
endforeach()
replace_input("${boss}" "${EXAMPLES}/sample.qce" "${boss_out}")
expect_build("boss.v2.qce mended" COMMAND ${build_command} CONVERTS boss.v2.qce)
expect_same("${boss_out}" "${EXAMPLES}/sample.anm")
expect_pack()
expect_outputs("${build}" hero.chr "my palette.pal" boss.v2.anm)

# A folder of outputs removed between builds comes back with them.
file(REMOVE_RECURSE "${build}/out dir")
expect_build("after removing the outputs' folder" COMMAND ${build_command} CONVERTS walk.qce.old x.qcg.qsc)
expect_outputs("${build}/out dir/levels" x.scn walk.anm)

if(DEFINED HOST_TESMO)
  # TESMO_EXECUTABLE replaced at its path by one that is no tesmo 1.1 (it
  # would skip -o and exit 0): the next build checks it again and stops.
  file(WRITE "${WORK}/host tesmo" "#!/bin/sh\nexit 0\n")
  make_newer("${WORK}/host tesmo" "${build}/CMakeCache.txt")
  make_newer("${hero}" "${hero_out}")
  expect_failure("with TESMO_EXECUTABLE replaced" COMMAND ${build_command}
    NAMING "TESMO_EXECUTABLE is ${WORK}/host tesmo" "did not name a tesmo")
  expect_same("${hero_out}" "${EXAMPLES}/sample.chr")
  tree_listing(sources_now "${source}")
  if(NOT sources_now STREQUAL sources_before)
    fail("the replaced TESMO_EXECUTABLE wrote into the sources:\n  before ${sources_before}\n  after  ${sources_now}")
  endif()
endif()

if(DEFINED TESMO_SOURCE_DIR)
  # The consumer's install holds nothing of tesmo's.
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${WORK}/installed"
    RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
  file(GLOB_RECURSE installed "${WORK}/installed/*")
  if(NOT status EQUAL 0 OR installed)
    fail("the consumer's install (${status}) put in: ${installed}\n${log_text}")
  endif()
endif()

# Checks that need one generator only.
if(CHECK_ONCE)
  # Two inputs cut to one output name, an input of no kind, and a
  # TESMO_EXECUTABLE that is no tesmo 1.1 or later stop the configure.
  set(old "${WORK}/old tesmo")
  file(WRITE "${old}" "#!/bin/sh\necho 'tesmo 1.0.0'\n")
  file(CHMOD "${old}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(mistakes "same output" "same array" "no kind" "old tesmo" "no tesmo")
  set(texts "art dir/hero.v2.qcg already gives"
    "art dir/x_y.qcg and ${source}/art dir/x-y.qcg would both be linked in as x_y_chr" "notes.txt is no kind of file"
    "it is tesmo 1.0.0, and tesmo_add_assets needs" "but there is no such file")
  set(settings "-DCONSUMER_MISTAKE=same output" "-DCONSUMER_MISTAKE=same array" "-DCONSUMER_MISTAKE=no kind" "-DTESMO_EXECUTABLE=${old}"
    "-DTESMO_EXECUTABLE=${WORK}/nothere")
  foreach(mistake text setting IN ZIP_LISTS mistakes texts settings)
    string(MAKE_C_IDENTIFIER "${mistake}" folder)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK}/${folder}" -G "${GENERATOR}" ${route}
      "${setting}" RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
    string(REGEX REPLACE "[ \n]+" " " flat "${log_text}")
    string(FIND "${flat}" "${text}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      fail("the mistake \"${mistake}\" did not stop the configure with \"${text}\" (${status}):\n${log_text}")
    endif()
  endforeach()
endif()
message(STATUS "package test: the ${GENERATOR} consumer converted, settled, remade and failed as it should")
