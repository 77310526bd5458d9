# A consumer project (consumer/Makefile) converts its art with the installed
# tesmo.mk, beside the inputs and into a folder: the first make converts
# everything, the next does nothing, a touched or missing output is remade
# alone, and a broken input fails the build, shows tesmo's line and leaves no
# output. make cannot handle spaces in names, so none are used here.
# Then names that make would read as more than a name convert as they are or
# stop make before anything runs, with tesmo installed under a prefix whose
# path holds a space.
#   cmake -DWORK=<scratch folder> -DEXAMPLES=<examples/> -DPACKAGE_DIR=<tests/package/>
#         -DPREFIX=<installed tesmo> -DBUILD_DIR=<tesmo's build> -P make_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

foreach(variable IN ITEMS WORK EXAMPLES PACKAGE_DIR PREFIX BUILD_DIR)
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
# Nothing else where the outputs go, and no output beside the inputs converted into a folder.
expect_outputs("${project}/art" hero.chr palette.pal boss.v2.anm)
expect_outputs("${project}/out/levels" walk.anm x.scn)
expect_outputs("${project}/levels")

expect_build("second make" COMMAND ${make_command})

make_newer("${hero}" "${hero_out}")
expect_build("after touching hero.v2.qcg" COMMAND ${make_command} CONVERTS hero.v2.qcg)

file(REMOVE "${walk_out}")
expect_build("after removing walk.anm" COMMAND ${make_command} CONVERTS walk.qce.old)
expect_same("${walk_out}" "${EXAMPLES}/sample.anm")

# Refused inputs, converted beside themselves and in a folder of their own:
# tesmo's line, and no output, not even the earlier one; then mended.
set(refused_inputs "${hero}" "${level}")
set(refused_outputs "${hero_out}" "${level_out}")
set(refused_lines "tesmo: art/hero.v2.qcg: broken character file" "tesmo: levels/x.qcg.qsc: broken screen file")
set(samples sample.qcg sample.qsc)
set(converted sample.chr sample.scn)
foreach(input output line sample want IN ZIP_LISTS refused_inputs refused_outputs refused_lines samples converted)
  cmake_path(GET input FILENAME name)
  cmake_path(GET output PARENT_PATH folder)
  cmake_path(GET output FILENAME output_name)
  file(GLOB before RELATIVE "${folder}" "${folder}/*.chr" "${folder}/*.pal" "${folder}/*.scn" "${folder}/*.anm")
  list(REMOVE_ITEM before "${output_name}")
  replace_input("${input}" "${WORK}/broken.qcg" "${output}")
  expect_failure("a broken ${name}" COMMAND ${make_command} NAMING "${line}" GONE "${output}")
  expect_failure("a broken ${name}, again" COMMAND ${make_command} NAMING "${line}" GONE "${output}")
  expect_outputs("${folder}" ${before})
  replace_input("${input}" "${EXAMPLES}/${sample}" "${output}")
  expect_build("${name} mended" COMMAND ${make_command} CONVERTS "${name}")
  expect_same("${output}" "${EXAMPLES}/${want}")
endforeach()

# A cell file without its ANIM block: tesmo keeps a shortened .anm beside it.
replace_input("${boss}" "${PACKAGE_DIR}/noanim.qce" "${boss_out}")
expect_failure("boss.v2.qce without ANIM" COMMAND ${make_command} NAMING "tesmo: art/boss.v2.qce: no ANIM block"
  GONE "${boss_out}")
replace_input("${boss}" "${EXAMPLES}/sample.qce" "${boss_out}")
expect_build("boss.v2.qce mended" COMMAND ${make_command} CONVERTS boss.v2.qce)
expect_same("${boss_out}" "${EXAMPLES}/sample.anm")

# TESMO names the tesmo that runs, given exactly -q -o <output> -- <input>;
# being newer than every output, it converts them all again.
set(log "${WORK}/tesmo.log")
logging_tesmo("${WORK}/logging-tesmo" "${PREFIX}/bin/tesmo" "${log}")
expect_build("with TESMO set" COMMAND ${make_command} "TESMO=${WORK}/logging-tesmo" CONVERTS ${all_inputs})
file(STRINGS "${log}" runs)
list(SORT runs)
set(expected_runs "-q|-o|art/boss.v2.anm|--|art/boss.v2.qce|" "-q|-o|art/hero.chr|--|art/hero.v2.qcg|"
  "-q|-o|art/palette.pal|--|art/palette.qcl|" "-q|-o|out/levels/walk.anm|--|levels/walk.qce.old|"
  "-q|-o|out/levels/x.scn|--|levels/x.qcg.qsc|")
if(NOT runs STREQUAL expected_runs)
  fail("TESMO ran as [${runs}], expected [${expected_runs}]")
endif()
foreach(output want IN ZIP_LISTS outputs expected)
  expect_same("${output}" "${EXAMPLES}/${want}")
endforeach()

# A tesmo that only logs its arguments, given every setting: each output's
# rule passes the options of its kind, and nothing else, through the shell
# (the options that the tesmo of this tree may not take yet among them). Then
# the real tesmo again, whose settings are not the fake's: all is converted.
set(log "${WORK}/fake-tesmo.log")
fake_tesmo("${WORK}/fake-tesmo" "${log}")
expect_build("with a fake tesmo" COMMAND ${make_command} "TESMO=${WORK}/fake-tesmo" "ART_SETTINGS=compress=lz77 all-slots"
  "LEVEL_SETTINGS=compress=scn=Rle+LZ77 compress=anm=auto max-calls=2 screenblocks" CONVERTS ${all_inputs})
file(STRINGS "${log}" runs)
list(SORT runs)
set(expected_runs "-q|-o|art/boss.v2.anm|--compress|lz77|--|art/boss.v2.qce|"
  "-q|-o|art/hero.chr|--compress|lz77|--|art/hero.v2.qcg|"
  "-q|-o|art/palette.pal|--compress|lz77|--all-slots|--|art/palette.qcl|"
  "-q|-o|out/levels/walk.anm|--compress|auto|--max-calls|2|--|levels/walk.qce.old|"
  "-q|-o|out/levels/x.scn|--compress|rle+lz77|--screenblocks|--|levels/x.qcg.qsc|")
if(NOT runs STREQUAL expected_runs)
  fail("the fake tesmo ran as [${runs}], expected [${expected_runs}]")
endif()
expect_build("with tesmo again" COMMAND ${make_command} CONVERTS ${all_inputs})
foreach(output want IN ZIP_LISTS outputs expected)
  expect_same("${output}" "${EXAMPLES}/${want}")
endforeach()

# A settings change converts again exactly the outputs it reaches, once.
set(settings "compress=scn=TPack" "compress=scn=LZ77" "compress=scn=lz77 screenblocks" "")
set(options "--compress,tpack" "--compress,lz77" "--compress,lz77,--screenblocks" "")
foreach(setting option IN ZIP_LISTS settings options)
  string(REPLACE "," ";" option "${option}")
  expect_build("with the levels' settings [${setting}]" COMMAND ${make_command} "LEVEL_SETTINGS=${setting}"
    CONVERTS x.qcg.qsc)
  expect_build("with the levels' settings [${setting}], again" COMMAND ${make_command} "LEVEL_SETTINGS=${setting}")
  expect_as_tesmo("${level_out}" "${PREFIX}/bin/tesmo" "${level}" ${option})
endforeach()

# Mistakes that stop make at once: two inputs cut to one output name, an
# input of no kind, two arrays of one name, and settings it cannot pass; "&"
# parts two arguments of make's.
set(mistakes "MISTAKE=art/hero.qcg" "MISTAKE=art/notes.txt" "ARRAY_MISTAKE=1"
  "SETTINGS_MISTAKE=headers&PREFIX_MISTAKE=1up" "SETTINGS_MISTAKE=compress=lz77&PREFIX_MISTAKE=lvl_"
  "SETTINGS_MISTAKE=headers&PREFIX_MISTAKE=__x" "SETTINGS_MISTAKE=headers&PREFIX_MISTAKE=_Lvl"
  "SETTINGS_MISTAKE=compress=lz77x" "SETTINGS_MISTAKE=compress=rle++lz77" "SETTINGS_MISTAKE=compress=rle+lz77+rle+lz77"
  "SETTINGS_MISTAKE=compress=none+rle" "SETTINGS_MISTAKE=compress=tpack+lz77" "SETTINGS_MISTAKE=headers compress=" "SETTINGS_MISTAKE=compress=chx=lz77"
  "SETTINGS_MISTAKE=compress=chr=lz77x" "SETTINGS_MISTAKE=compress=lz77 compress=chr=rle"
  "SETTINGS_MISTAKE=compress=lz77 compress=rle" "SETTINGS_MISTAKE=compress=chr=lz77 compress=CHR=rle"
  "SETTINGS_MISTAKE=compress=auto max-calls=4" "SETTINGS_MISTAKE=compress=chr=lz77 max-calls=2"
  "SETTINGS_MISTAKE=compress=auto max-calls=2 max-calls=3" "SETTINGS_MISTAKE=headers screenblock")
set(texts "art/hero.chr, which another input already gives" "art/notes.txt is no kind of file"
  "art/x_y.qcg and art/x-y.qcg would both be linked in as x_y_chr"
  "the symbol prefix \"1up\" cannot begin a name of C" "a symbol prefix names arrays, which only \"headers\" declares"
  "the symbol prefix \"__x\" would begin every array's name as only the compiler's own names begin"
  "the symbol prefix \"_Lvl\" would begin every array's name as only the compiler's own names begin"
  "compress=lz77x: lz77x is no method: use auto, none, tpack, or 1 to 3 of rle, lz77, huffman4, huffman8 joined by \"+\" (rle+lz77)"
  "compress=rle++lz77: rle++lz77 is no method" "compress=rle+lz77+rle+lz77: rle+lz77+rle+lz77 is no method"
  "compress=none+rle: none+rle is no method" "compress=tpack+lz77: tpack+lz77 is no method" "compress= is empty"
  "compress=chx=lz77 names no kind of output: name scn, chr, pal, anm"
  "compress=chr=lz77x: lz77x is no method"
  "compress= takes one method for every kind, or <kind>=<method> for each kind, not both"
  "compress= takes one method for every kind, not compress=lz77 compress=rle" "compress= names chr twice"
  "max-calls=4 is not 1, 2 or 3" "max-calls= bounds the chains that auto chooses among, and compress= names no auto"
  "max-calls= is given twice" "not \"screenblock\"")
foreach(mistake text IN ZIP_LISTS mistakes texts)
  string(REPLACE "&" ";" arguments "${mistake}")
  execute_process(COMMAND ${make_command} -n ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  string(FIND "${log}" "${text}" at)
  if(status EQUAL 0 OR at EQUAL -1)
    fail("the mistake ${mistake} did not stop make with \"${text}\" (${status}):\n${log}")
  endif()
endforeach()
# tesmo.mk under a prefix with a space, which make takes escaped ("\ ") in an
# include; its default TESMO is the tesmo installed beside it.
set(spaced "${WORK}/spaced prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${spaced}" --component tesmo
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("cannot install into ${spaced} (${status}):\n${log}")
endif()
string(REPLACE " " "\\ " escaped "${spaced}/share/tesmo/tesmo.mk")
set(names "${WORK}/names")
file(MAKE_DIRECTORY "${names}/art")
file(WRITE "${names}/Makefile" "include ${escaped}
ART := $(call tesmo_assets,$(wildcard art/*.q*))
LEAD := $(call tesmo_assets,$(wildcard -*.qcg))
all: $(ART) $(LEAD)
")
# Taken as they stand: each is converted, and to its own output; -lead.qcg
# beside the makefile, whose output's name begins with "-".
set(plain "a$b.qcg" "h#i.qcg" "e=f.qcg" "q'u\"o.qcg" "p(1),x.qcg" "back\\slash.qcg" "-dash.qcg")
foreach(name IN LISTS plain)
  file(COPY_FILE "${EXAMPLES}/sample.qcg" "${names}/art/${name}")
endforeach()
file(COPY_FILE "${EXAMPLES}/sample.qcg" "${names}/-lead.qcg")
expect_build("names that make could misread" COMMAND "${make}" -C "${names}" CONVERTS ${plain} -lead.qcg)
foreach(name IN LISTS plain)
  string(REGEX REPLACE "[.]qcg$" ".chr" output "${name}")
  expect_same("${names}/art/${output}" "${EXAMPLES}/sample.chr")
endforeach()
expect_same("${names}/-lead.chr" "${EXAMPLES}/sample.chr")
# Refused, -lead.qcg leaves no -lead.chr, which rm must not take for an option.
replace_input("${names}/-lead.qcg" "${WORK}/broken.qcg" "${names}/-lead.chr")
expect_failure("a broken -lead.qcg" COMMAND "${make}" -C "${names}" NAMING "tesmo: -lead.qcg: broken character file"
  GONE "${names}/-lead.chr")
replace_input("${names}/-lead.qcg" "${EXAMPLES}/sample.qcg" "${names}/-lead.chr")
expect_build("-lead.qcg mended" COMMAND "${make}" -C "${names}" CONVERTS -lead.qcg)
# Refused before anything runs, with the character named; nothing the name
# holds is run.
# (A CMake list cannot hold ";", "[" or "]": they stand as "@", "<" and ">" here.)
set(refused "x.chr@touch PWNED@#.qcg" "a:b.qcg" "a|b.qcg" "p%c.qcg" "s*r.qcg" "q?m.qcg" "<ab>.qcg" "my hero.qcg")
set(texts "holds \"@\"" "holds \":\"" "holds \"|\"" "holds \"%\"" "holds \"*\"" "holds \"?\"" "holds \"<\""
  "make cannot take that name: it splits names at spaces")
foreach(coded_name coded_text IN ZIP_LISTS refused texts)
  foreach(variable IN ITEMS name text)
    string(REPLACE "@" ";" ${variable} "${coded_${variable}}")
    string(REPLACE "<" "[" ${variable} "${${variable}}")
    string(REPLACE ">" "]" ${variable} "${${variable}}")
  endforeach()
  file(COPY_FILE "${EXAMPLES}/sample.qcg" "${names}/art/${name}")
  execute_process(COMMAND "${make}" -C "${names}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  string(FIND "${log}" "tesmo.mk: art/" at)
  string(FIND "${log}" "${text}" said)
  if(status EQUAL 0 OR at EQUAL -1 OR said EQUAL -1 OR log MATCHES "Converting")
    fail("the name \"${name}\" did not stop make with \"${text}\" before any conversion (${status}):\n${log}")
  endif()
  file(REMOVE "${names}/art/${name}")
endforeach()
file(GLOB_RECURSE pwned "${WORK}/*PWNED")
list(FILTER pwned EXCLUDE REGEX "[.]qcg$")
if(pwned)
  fail("a name ran a command: ${pwned}")
endif()
# The guide's whole program, as it stands in docs/README.md, over art whose
# names would run commands in a recipe that did not quote them.
doc_block(example "${EXAMPLES}/../docs/README.md" "A whole program:\n\n```make")
string(REPLACE "include /usr/share/tesmo/tesmo.mk" "include ${escaped}" example "${example}")
set(guided "${WORK}/guided")
file(MAKE_DIRECTORY "${guided}/art")
file(WRITE "${guided}/Makefile" "${example}")
file(WRITE "${guided}/main.c" "int main(void) { return 0; }\n")
set(hostile "b`id>PWNED1`.qcg" "c$(id>PWNED2).qcg" "d'$(id>PWNED3)'.qcg" "e&&id>PWNED4&&.qcg")
foreach(name IN LISTS hostile)
  file(COPY_FILE "${EXAMPLES}/sample.qcg" "${guided}/art/${name}")
endforeach()
find_program(guide_cc NAMES cc gcc)
if(guide_cc)
  expect_build("the guide's program over hostile names" COMMAND "${make}" -C "${guided}" CONVERTS ${hostile})
  file(GLOB_RECURSE pwned "${guided}/*PWNED*")
  list(FILTER pwned INCLUDE REGEX "/PWNED[0-9]$")
  if(pwned OR NOT EXISTS "${guided}/game")
    fail("the guide's program ran a name as a command, or did not link: ${pwned}")
  endif()
endif()
# Headers and objects: the program of the EMBED test (embed/game.c), its art
# linked in with tesmo_objects, and its checks of the headers compiled in.
find_program(cc NAMES cc gcc)
if(cc)
  set(program "${WORK}/program")
  file(COPY "${PACKAGE_DIR}/embed/game.c" DESTINATION "${program}")
  set(inputs hero.qcg palette.qcl level.qsc boss.v2.qce 2nd.qcg 1up.qcg)
  set(samples sample.qcg sample.qcl sample.qsc sample.qce sample.qcg sample.qcg)
  file(MAKE_DIRECTORY "${program}/art")
  foreach(input sample IN ZIP_LISTS inputs samples)
    file(COPY_FILE "${EXAMPLES}/${sample}" "${program}/art/${input}")
  endforeach()
  file(WRITE "${program}/Makefile" "include ${escaped}
ART := $(call tesmo_assets,art/hero.qcg art/palette.qcl art/level.qsc art/boss.v2.qce art/1up.qcg,build,headers)
FACTS := $(call tesmo_assets,art/2nd.qcg,build/facts,headers)
AGAIN := $(call tesmo_assets,art/hero.qcg art/level.qsc art/palette.qcl,build/again,headers compress=chr=lz77 compress=scn=rle screenblocks,again_)
OBJECTS := $(call tesmo_objects,$(ART)) $(call tesmo_objects,$(AGAIN),again_)
CPPFLAGS += -Ibuild -Ibuild/facts -Ibuild/again
CFLAGS += -std=c89 -pedantic -Wall -Wextra -Werror -MMD -MP
game: game.o $(OBJECTS)
\t$(CC) -o $@ $^
game.o: | $(ART) $(FACTS) $(AGAIN)
-include game.d
")
  expect_build("a program of headers and objects" COMMAND "${make}" -C "${program}"
    CONVERTS hero.qcg hero.qcg palette.qcl palette.qcl level.qsc level.qsc boss.v2.qce 2nd.qcg 1up.qcg)
  file(MAKE_DIRECTORY "${program}/read back")
  execute_process(COMMAND "${program}/game" "${program}/read back" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("the program of tesmo_objects failed (${status})")
  endif()
  foreach(output IN ITEMS hero.chr palette.pal level.scn boss.v2.anm)
    expect_same("${program}/read back/${output}" "${program}/build/${output}")
  endforeach()
  expect_same("${program}/read back/again.chr" "${program}/build/again/hero.chr")
  # Other pixels, the same facts: linked in again, game.c not compiled again.
  replace_input("${program}/art/hero.qcg" "${PACKAGE_DIR}/hero-other-pixels.qcg" "${program}/build/hero.chr")
  execute_process(COMMAND "${make}" -C "${program}" OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT log MATCHES "Linking build/hero.chr in" OR log MATCHES "game[.]c")
    fail("a changed asset of the same facts did not link again alone (${status}):\n${log}")
  endif()
  replace_input("${program}/art/2nd.qcg" "${PACKAGE_DIR}/second-taller.qcg" "${program}/build/facts/2nd.chr")
  execute_process(COMMAND "${make}" -C "${program}" OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT log MATCHES "game[.]c")
    fail("a header whose text changed did not compile game.c again (${status}):\n${log}")
  endif()
endif()
# Last, as it needs a tesmo that writes all 16 slots (--all-slots): all-slots
# converts the palette again, and only the palette.
expect_build("with all-slots" COMMAND ${make_command} "ART_SETTINGS=all-slots" CONVERTS palette.qcl)
file(SIZE "${project}/art/palette.pal" size)
if(NOT size EQUAL 512)
  fail("with all-slots, palette.pal holds ${size} bytes, not the 512 of 16 slots")
endif()
message(STATUS "package test: the tesmo.mk consumer converted, settled, remade and failed as it should")
