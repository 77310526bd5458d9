# The hardware itself: examples/gba built as a user builds it (the installed
# package, the arm-none-eabi toolchain; first by the commands of its README
# as they stand), its cartridge header checked, and
# run in the mGBA emulator library, whose frame must be tesmo's own picture of
# the screen, pixel for pixel at 15 bits: the samples; 4-bit characters in
# every slot, mirrored, flipped and transparent, a slot dropped; 8-bit
# characters; the characters packed by each method, and by chains of two and
# three methods, and unpacked by tesmo_unpack through the BIOS into video
# memory, and into work RAM; a drawn background packed by tpack, unpacked by
# tesmo_unpack's tpack decoders into both; screens of 64 x 32, 32 x 64, 64 x 64 and 45 x 37
# entries in screenblocks, scrolled to show every part; affine screens on
# background 2, of 4-bit characters read at 8 bits and of 8-bit ones.
#   cmake -DWORK=<scratch> -DPREFIX=<installed tesmo> -DEXAMPLES=<examples/>
#         -DPACKAGE_DIR=<tests/package/> -DCHECKER=<tesmo_gba_check, or empty>
#         -DMAKE_ART=<tesmo_hardware_art> -P hardware_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${PACKAGE_DIR}/common.cmake")

# Its fixture, PackageTest.InstallsIntoScratchPrefix, installs the package;
# a run that leaves the fixture out (ctest -E PackageTest) has none to build with.
if(NOT EXISTS "${PREFIX}/bin/tesmo")
  message("package test: skipped: no package installed at ${PREFIX} (its fixture, PackageTest.InstallsIntoScratchPrefix, did not run)")
  return()
endif()
if(NOT CHECKER)
  message("package test: skipped: no mGBA library (libmgba-dev) to run the program in")
  return()
endif()
find_program(arm_gcc arm-none-eabi-gcc)
find_program(ninja ninja)
if(NOT arm_gcc OR NOT ninja)
  message("package test: skipped: no arm-none-eabi-gcc (gcc-arm-none-eabi) or ninja")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${MAKE_ART}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("the hardware test's art was not written (${status})")
endif()

# check_frame(<name> <cartridge> <art folder> <scroll>...): holds the
# emulator's frame of <cartridge>, scrolled by each "<x> <y>", to tesmo's
# picture of the art's screen.
function(check_frame name cartridge art)
  execute_process(COMMAND "${PREFIX}/bin/tesmo" -q --preview --characters sample.qcg --palette sample.qcl sample.qsc
    WORKING_DIRECTORY "${art}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${name}: tesmo did not draw the screen (${status})")
  endif()
  foreach(scrolled IN LISTS ARGN)
    separate_arguments(scroll UNIX_COMMAND "${scrolled}")
    # What the emulator library keeps till the end is its own, not a leak of ours.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
                            "${CHECKER}" "${cartridge}" "${art}/sample.scn.png" --scroll ${scroll}
      RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
    if(NOT status EQUAL 0)
      fail("${name}: the emulator's frame, scrolled by ${scrolled}, is not tesmo's picture:\n${log}")
    endif()
  endforeach()
endfunction()

# run_case(<name> <art folder> [METHOD <method or chain>] [MAX_CALLS <n>]
# [SCREENBLOCKS] [WORK_RAM] [SCROLLS <scroll>...]): builds examples/gba over
# the art, packing the characters by <method> (auto choosing among chains of
# up to <n> methods), and checks its frame.
function(run_case name art)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SCREENBLOCKS;WORK_RAM" "METHOD;MAX_CALLS" "SCROLLS")
  set(build "${WORK}/build-${name}")
  set(compress "")
  if(arg_METHOD)
    set(compress "-DTESMO_COMPRESS=${arg_METHOD}")
  endif()
  if(arg_MAX_CALLS)
    list(APPEND compress "-DTESMO_MAX_CALLS=${arg_MAX_CALLS}")
  endif()
  if(arg_SCREENBLOCKS)
    list(APPEND compress -DTESMO_SCREENBLOCKS=ON)
  endif()
  if(arg_WORK_RAM)
    list(APPEND compress -DTESMO_WORK_RAM=ON)
  endif()
  if(NOT arg_SCROLLS)
    set(arg_SCROLLS "0 0")
  endif()
  configure_and_build("${name}: examples/gba" "${EXAMPLES}/gba" "${build}"
    "-DCMAKE_TOOLCHAIN_FILE=${EXAMPLES}/gba/gba.cmake" "-Dtesmo_DIR=${PREFIX}/share/cmake/tesmo"
    "-DTESMO_ART=${art}" ${compress})
  check_frame(${name} "${build}/sample.gba" "${art}" ${arg_SCROLLS})
endfunction()

# The samples, by the commands of examples/gba/README.md as they stand: run
# from the top of a tree that holds examples/gba and the samples beside it
# (a copy, so that nothing is written into the sources), "<prefix>" the
# installed package's, what stands in [] left out, `cmake` this one.
doc_block(commands "${EXAMPLES}/gba/README.md" "```sh")
string(REPLACE "\\\n" " " commands "${commands}")
string(REGEX REPLACE "\\[[^]]*\\]" "" commands "${commands}")
string(REGEX REPLACE "#[^\n]*" "" commands "${commands}")
string(REPLACE "\n" ";" commands "${commands}")
set(tree "${WORK}/tree")
file(MAKE_DIRECTORY "${tree}/examples")
file(COPY "${EXAMPLES}/gba" DESTINATION "${tree}/examples")
foreach(sample IN ITEMS sample.qcg sample.qcl sample.qsc)
  file(COPY_FILE "${EXAMPLES}/${sample}" "${tree}/examples/${sample}")
endforeach()
set(ran 0)
foreach(line IN LISTS commands)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  separate_arguments(command UNIX_COMMAND "${line}")
  list(TRANSFORM command REPLACE "<prefix>" "${PREFIX}")
  list(TRANSFORM command REPLACE "^cmake$" "${CMAKE_COMMAND}")
  execute_process(COMMAND ${command} WORKING_DIRECTORY "${tree}" RESULT_VARIABLE status OUTPUT_VARIABLE log
    ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("examples/gba/README.md's `${line}` failed from the top of the tree (${status}):\n${log}")
  endif()
  math(EXPR ran "${ran} + 1")
endforeach()
set(built "${tree}/build/gba")
if(ran LESS 2 OR NOT EXISTS "${built}/sample.gba")
  fail("examples/gba/README.md's commands made no ${built}/sample.gba")
endif()
check_frame(samples "${built}/sample.gba" "${tree}/examples" "0 0")
# The complement check: -(the sum of bytes 0xA0 to 0xBC) - 0x19, low 8 bits.
file(READ "${built}/sample.gba" header OFFSET 160 LIMIT 30 HEX)
set(sum 0)
foreach(i RANGE 0 28)
  math(EXPR at "${i} * 2")
  string(SUBSTRING "${header}" ${at} 2 byte)
  math(EXPR sum "${sum} + 0x${byte}")
endforeach()
string(SUBSTRING "${header}" 58 2 check)
math(EXPR want "(0 - ${sum} - 0x19) & 0xFF")
math(EXPR got "0x${check}")
if(NOT got EQUAL want)
  fail("the cartridge's complement check is ${got}, not ${want}")
endif()
run_case(slots "${WORK}/slots")
run_case(eight "${WORK}/eight")
foreach(method IN ITEMS lz77 rle huffman4 huffman8 auto)
  run_case(${method} "${WORK}/slots" METHOD ${method})
  run_case(${method}-work-ram "${WORK}/slots" METHOD ${method} WORK_RAM)
endforeach()
# Chains: each BIOS call of work RAM into the buffer (LZ77, RLE, Huffman),
# two and three calls into video memory and into work RAM.
run_case(rle-lz77 "${WORK}/slots" METHOD rle+lz77)
run_case(rle-lz77-work-ram "${WORK}/slots" METHOD rle+lz77 WORK_RAM)
run_case(huffman8-rle-work-ram "${WORK}/slots" METHOD huffman8+rle WORK_RAM)
run_case(lz77-huffman8-rle "${WORK}/slots" METHOD lz77+huffman8+rle)
run_case(rle-lz77-huffman4-work-ram "${WORK}/slots" METHOD rle+lz77+huffman4 WORK_RAM)
# A drawn background packed by tpack, unpacked by tpack's decoders from
# internal work RAM, the 16-bit one into video memory, the other into work RAM.
run_case(tpack "${WORK}/scene" METHOD tpack)
run_case(tpack-work-ram "${WORK}/scene" METHOD tpack WORK_RAM)
file(STRINGS "${WORK}/build-tpack/characters/sample.chr.h" type REGEX "COMPRESSION 0x0070$")
if(NOT type)
  fail("the scene's characters were not packed by tpack")
endif()
# Mostly blank characters, which auto packs by three calls.
run_case(auto-3-calls "${WORK}/sparse" METHOD auto MAX_CALLS 3)
file(STRINGS "${WORK}/build-auto-3-calls/characters/sample.chr.h" calls REGEX "UNPACK_CALLS 3$")
if(NOT calls)
  fail("auto chose no chain of 3 calls for the sparse characters")
endif()
# Larger backgrounds in screenblocks, scrolled to show every part.
run_case(blocks64x32 "${WORK}/blocks64x32" SCREENBLOCKS SCROLLS "0 0" "272 96")
run_case(blocks32x64 "${WORK}/blocks32x64" SCREENBLOCKS SCROLLS "0 0" "16 352")
run_case(blocks64x64 "${WORK}/blocks64x64" SCREENBLOCKS SCROLLS "0 0" "272 0" "0 352" "272 352")
run_case(blocks45x37 "${WORK}/blocks45x37" SCREENBLOCKS SCROLLS "0 0" "120 136")
run_case(blocks64x64lz77 "${WORK}/blocks64x64" SCREENBLOCKS METHOD lz77 SCROLLS "272 352")
run_case(affine16 "${WORK}/affine16")
run_case(affine32 "${WORK}/affine32")
message(STATUS "package test: the emulator shows the samples as tesmo's picture does, packed by every method, tpack and chains too")
