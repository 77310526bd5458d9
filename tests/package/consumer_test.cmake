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
  foreach(input output IN ZIP_LISTS name_inputs name_outputs)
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

# The settings of an asset are part of what its step depends on: a change
# converts exactly the assets it reaches, once. Then the arguments each asset's
# step gives tesmo, through the shell, by a tesmo that only logs them (the
# options that the tesmo of this tree may not take yet among them). On the
# plain package routes, with the installed tesmo to make the expected bytes.
if(DEFINED PREFIX AND NOT DEFINED TOOLCHAIN AND NOT DEFINED HOST_TESMO)
  # reconfigure(<CONSUMER_ART> <CONSUMER_LEVELS>), "," for ";" in each.
  function(reconfigure art levels)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DCONSUMER_ART=${art}" "-DCONSUMER_LEVELS=${levels}" "${build}"
      RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
    if(NOT status EQUAL 0)
      fail("the consumer did not configure with [${art}] [${levels}] (${status}):\n${log_text}")
    endif()
  endfunction()
  set(level "${source}/levels dir/x.qcg.qsc")
  set(level_out "${build}/out dir/levels/x.scn")
  set(settings "COMPRESS,scn=TPack" "COMPRESS,scn=LZ77" "COMPRESS,scn=lz77,SCREENBLOCKS" "")
  set(options "--compress,tpack" "--compress,lz77" "--compress,lz77,--screenblocks" "")
  foreach(setting option IN ZIP_LISTS settings options)
    string(REPLACE "," ";" option "${option}")
    reconfigure("" "${setting}")
    expect_build("with the levels' settings [${setting}]" COMMAND ${build_command} CONVERTS x.qcg.qsc)
    expect_build("with the levels' settings [${setting}], again" COMMAND ${build_command})
    expect_as_tesmo("${level_out}" "${PREFIX}/bin/tesmo" "${level}" ${option})
  endforeach()

  set(arguments_build "${WORK}/arguments build")
  set(log "${WORK}/fake tesmo.log")
  fake_tesmo("${WORK}/fake tesmo" "${log}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${arguments_build}" -G "${GENERATOR}" ${route}
    "-DTESMO_EXECUTABLE=${WORK}/fake tesmo" "-DCONSUMER_ART=COMPRESS,lz77,ALL_SLOTS"
    "-DCONSUMER_LEVELS=COMPRESS,scn=Rle+LZ77,anm=auto,MAX_CALLS,2,SCREENBLOCKS"
    RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
  if(NOT status EQUAL 0)
    fail("the consumer did not configure with the fake tesmo (${status}):\n${log_text}")
  endif()
  expect_build("with the fake tesmo" COMMAND "${CMAKE_COMMAND}" --build "${arguments_build}" CONVERTS ${all_inputs})
  set(expected_runs
    "-q|-o|${arguments_build}/hero.chr|--compress|lz77|${hero}|"
    "-q|-o|${arguments_build}/my palette.pal|--compress|lz77|--all-slots|${source}/art dir/my palette.qcl|"
    "-q|-o|${arguments_build}/boss.v2.anm|--compress|lz77|${boss}|"
    "-q|-o|${arguments_build}/out dir/levels/x.scn|--compress|rle+lz77|--screenblocks|${level}|"
    "-q|-o|${arguments_build}/out dir/levels/walk.anm|--compress|auto|--max-calls|2|${source}/levels dir/walk.qce.old|")
  file(STRINGS "${log}" runs)
  list(SORT runs)
  list(SORT expected_runs)
  if(NOT runs STREQUAL expected_runs)
    string(REPLACE ";" "\n  " runs "${runs}")
    string(REPLACE ";" "\n  " expected_runs "${expected_runs}")
    fail("the steps ran tesmo as\n  ${runs}\nexpected\n  ${expected_runs}")
  endif()
endif()

# expect_refusal(<module folder> <generator> <tesmo> <arguments> <text>):
# tesmo_add_assets(art <arguments>), run as a script with the module of that
# folder and TESMO_EXECUTABLE "<WORK>/tesmo <tesmo>", stops saying <text>.
function(expect_refusal module generator tesmo call text)
  file(WRITE "${WORK}/mistake.cmake" "cmake_minimum_required(VERSION 3.25)
include(\"${module}/TesmoAssets.cmake\")
set(TESMO_EXECUTABLE \"${WORK}/tesmo ${tesmo}\")
tesmo_add_assets(art ${call})
")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DCMAKE_GENERATOR=${generator}" -P "${WORK}/mistake.cmake"
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
  string(REGEX REPLACE "[ \n]+" " " flat "${log_text}")
  string(FIND "${flat}" "${text}" found)
  if(status EQUAL 0 OR found EQUAL -1)
    fail("tesmo_add_assets(art ${call}) with ${generator} did not stop with \"${text}\" (${status}):\n${log_text}")
  endif()
endfunction()

# Checks that need one generator only.
if(CHECK_ONCE)
  # Mistakes that stop tesmo_add_assets before it makes any step, each run
  # as a script: the generator it is for, the tesmo it is given, the call's
  # arguments and what the configure must say. "@S@", "@L@", "@R@", "@B@",
  # "@N@", "@C@" and "@T@" stand for ";", "[", "]", "\", a line break, a
  # carriage return and a tab.
  set(cases
    Ninja tesmo "FILES a.qcg COMPRESS lz77x"
      "COMPRESS lz77x is no method: use auto, none, tpack, or 1 to 3 of rle, lz77, huffman4, huffman8 joined by \"+\" (rle+lz77)"
    Ninja tesmo "FILES a.qcg COMPRESS rle++lz77" "COMPRESS rle++lz77 is no method"
    Ninja tesmo "FILES a.qcg COMPRESS rle+lz77+huffman4+huffman8" "COMPRESS rle+lz77+huffman4+huffman8 is no method"
    Ninja tesmo "FILES a.qcg COMPRESS none+rle" "COMPRESS none+rle is no method"
    Ninja tesmo "FILES a.qcg COMPRESS rle+tpack" "COMPRESS rle+tpack is no method"
    Ninja tesmo "FILES a.qcg COMPRESS chx=lz77" "COMPRESS chx=lz77 names no kind of output: name scn, chr, pal, anm"
    Ninja tesmo "FILES a.qcg COMPRESS chr=lz77x" "COMPRESS chr=lz77x: lz77x is no method"
    Ninja tesmo "FILES a.qcg COMPRESS lz77 chr=rle" "not both lz77 and chr=rle"
    Ninja tesmo "FILES a.qcg COMPRESS lz77 rle" "not both lz77 and rle"
    Ninja tesmo "FILES a.qcg COMPRESS chr=lz77 CHR=rle" "COMPRESS names chr twice"
    Ninja tesmo "FILES a.qcg COMPRESS \${TYPO}" "COMPRESS is empty"
    Ninja tesmo "FILES a.qcg COMPRESS \"\"" "COMPRESS is given an empty value"
    Ninja tesmo "FILES a.qcg HEADERS SYMBOL_PREFIX \"\${TYPO}\"" "SYMBOL_PREFIX is given an empty value"
    Ninja tesmo "FILES a.qcg OUTPUT_DIRECTORY \${TYPO}" "OUTPUT_DIRECTORY is empty"
    Ninja tesmo "FILES a.qcg COMPRESS auto MAX_CALLS 4" "MAX_CALLS 4 is not 1, 2 or 3"
    Ninja tesmo "FILES a.qcg COMPRESS chr=lz77 MAX_CALLS 2" "MAX_CALLS bounds the chains that auto chooses among"
    Ninja tesmo "FILES a.qcg HEADERS SYMBOL_PREFIX 1x_" "SYMBOL_PREFIX \"1x_\" cannot begin a name of C"
    Ninja tesmo "FILES a.qcg SYMBOL_PREFIX lvl_" "SYMBOL_PREFIX names arrays, which only HEADERS and EMBED declare"
    Ninja tesmo "FILES a.qcg HEADERS SYMBOL_PREFIX __x" "SYMBOL_PREFIX \"__x\" would begin every array's name with \"__\""
    Ninja tesmo "FILES a.qcg HEADERS SYMBOL_PREFIX _Lvl" "SYMBOL_PREFIX \"_Lvl\" would begin every array's name with \"_L\""
    Ninja tesmo "FILES 1up.qcg HEADERS SYMBOL_PREFIX _" "1up.qcg would be linked in as __1up_chr, which begins with \"__\""
    Ninja tesmo "FILES x-y.qcg x_y.qcg HEADERS" "x-y.qcg would both be linked in as x_y_chr"
    Ninja tesmo "FILES a.qcg a.v2.qcg" "a.v2.qcg would be converted to ${WORK}/a.chr, which ${WORK}/a.qcg already gives"
    Ninja tesmo "FILES a.qcg a.qcg" "FILES names ${WORK}/a.qcg twice"
    Ninja tesmo "FILES notes.txt" "notes.txt is no kind of file"
    Ninja old "FILES a.qcg" "it is tesmo 1.0.0, and tesmo_add_assets needs 1.1 or a later 1.x"
    Ninja 1.2 "FILES a.qcg SCREENBLOCKS" "it is tesmo 1.2.0, and tesmo_add_assets needs 1.3 or a later 1.x"
    Ninja 2.0 "FILES a.qcg" "it is tesmo 2.0.0, and tesmo_add_assets needs 1.1 or a later 1.x"
    Ninja other "FILES a.qcg" "did not name a tesmo (0): xtesmo 1.3.0"
    Ninja none "FILES a.qcg" "but there is no such file"
    Ninja tesmo "FILES \"x@S@y.qcg\"" "x@S@y.qcg holds \"@S@\", which CMake reads as the end of a list item"
    Ninja tesmo "FILES \"x@L@.qcg\" y.qcg" "x@L@.qcg@S@y.qcg holds \"@L@\" and \"@R@\" in unequal numbers"
    Ninja tesmo "FILES \"x@B@y.qcg\"" "x@B@y.qcg holds \"@B@\", which CMake reads as a folder separator"
    Ninja tesmo "FILES \"x|y.qcg\"" "x|y.qcg holds \"|\", which Ninja and make read as a separator of dependencies"
    Ninja tesmo "FILES \"a$(echo).qcg\"" "a$(echo).qcg holds \"$(\", which make and Ninja read as the start of a variable"
    Ninja tesmo "FILES \"b{1,2}.qcg\"" "b{1,2}.qcg holds \"{\" with a \"}\" after it, which a shell such as bash expands"
    Ninja tesmo "FILES \"n@N@l.qcg\"" "l.qcg holds a line break, which no Ninja or make file can hold in a name"
    Ninja tesmo "FILES \"r@C@.qcg\"" "holds a carriage return, which no Ninja or make file can hold in a name"
    Ninja tesmo "FILES \"p#.qcg\"" "p#.chr holds \"#\", which add_custom_command takes in no output's name"
    "Unix Makefiles" tesmo "FILES \"h@L@1@R@.qcg\"" "h@L@1@R@.qcg holds \"@L@\", which make reads as a wildcard"
    "Unix Makefiles" tesmo "FILES \"q?.qcg\"" "q?.qcg holds \"?\", which make reads as a wildcard"
    "Unix Makefiles" tesmo "FILES \"s*r.qcg\"" "s*r.qcg holds \"*\", which make reads as a wildcard"
    "Unix Makefiles" tesmo "FILES \"c:d.qcg\"" "c:d.qcg holds \":\", which make reads as the end of a rule's targets"
    "Unix Makefiles" tesmo "FILES \"t@T@b.qcg\"" "b.qcg holds a tab, which make splits names at")
  fake_tesmo("${WORK}/tesmo tesmo" "${WORK}/mistakes.log")
  # Stand-ins for an old, a new and another tool, by what --version says.
  foreach(pair IN ITEMS "old=tesmo 1.0.0" "1.2=tesmo 1.2.0" "2.0=tesmo 2.0.0" "other=xtesmo 1.3.0")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 version)
    list(GET pair 1 said)
    file(WRITE "${WORK}/tesmo ${version}" "#!/bin/sh\necho '${said}'\n")
    file(CHMOD "${WORK}/tesmo ${version}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  string(ASCII 59 semicolon)
  list(LENGTH cases count)
  math(EXPR last "${count} - 1")
  foreach(at RANGE 0 ${last} 4)
    math(EXPR at_tesmo "${at} + 1")
    math(EXPR at_call "${at} + 2")
    math(EXPR at_text "${at} + 3")
    list(GET cases ${at} generator)
    list(GET cases ${at_tesmo} tesmo)
    list(GET cases ${at_call} call)
    list(GET cases ${at_text} text)
    foreach(variable IN ITEMS call text)
      string(REPLACE "@S@" "${semicolon}" ${variable} "${${variable}}")
      string(REPLACE "@L@" "[" ${variable} "${${variable}}")
      string(REPLACE "@R@" "]" ${variable} "${${variable}}")
    endforeach()
    # In the call, as CMake writes them in a quoted argument.
    string(REPLACE "@B@" "\\\\" call "${call}")
    string(REPLACE "@N@" "\\n" call "${call}")
    string(REPLACE "@C@" "\\r" call "${call}")
    string(REPLACE "@T@" "\\t" call "${call}")
    string(REPLACE "@B@" "\\" text "${text}")
    expect_refusal("${PREFIX}/share/cmake/tesmo" "${generator}" "${tesmo}" "${call}" "${text}")
  endforeach()

  # The same output made of the same input by other settings, in a second
  # target: the configure stops, naming both.
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK}/other settings" -G "${GENERATOR}" ${route}
    "-DCONSUMER_MISTAKE=other settings" RESULT_VARIABLE status OUTPUT_VARIABLE log_text ERROR_VARIABLE log_text)
  string(REGEX REPLACE "[ \n]+" " " flat "${log_text}")
  set(text "tesmo_add_assets(again): ${hero} would be converted to ${WORK}/other settings/hero.chr with other settings (--compress lz77) than tesmo_add_assets(art) converts it with (no options)")
  string(FIND "${flat}" "${text}" found)
  if(status EQUAL 0 OR found EQUAL -1)
    fail("the same output by other settings did not stop the configure with \"${text}\" (${status}):\n${log_text}")
  endif()
endif()

# Last, as it needs a tesmo that writes all 16 slots (--all-slots): ALL_SLOTS
# converts the palette again, and only the palette.
if(DEFINED PREFIX AND NOT DEFINED TOOLCHAIN AND NOT DEFINED HOST_TESMO)
  reconfigure("ALL_SLOTS" "")
  expect_build("with ALL_SLOTS" COMMAND ${build_command} CONVERTS "my palette.qcl")
  file(SIZE "${build}/my palette.pal" size)
  if(NOT size EQUAL 512)
    fail("with ALL_SLOTS, my palette.pal holds ${size} bytes, not the 512 of 16 slots")
  endif()
endif()
message(STATUS "package test: the ${GENERATOR} consumer converted, settled, remade and failed as it should")
