# The hardware itself: examples/gba built as a user builds it (the installed
# package, the arm-none-eabi toolchain), its cartridge header checked, and
# run in the mGBA emulator library, whose frame must be tesmo's own picture of
# the samples' screen, pixel for pixel at 15 bits: with the characters as
# they are, and packed by each method and unpacked by the BIOS into video
# memory.
#   cmake -DWORK=<scratch> -DPREFIX=<installed tesmo> -DEXAMPLES=<examples/>
#         -DPACKAGE_DIR=<tests/package/> -DCHECKER=<tesmo_gba_check, or empty> -P hardware_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${PACKAGE_DIR}/common.cmake")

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
file(MAKE_DIRECTORY "${WORK}/art")
foreach(sample IN ITEMS sample.qcg sample.qcl sample.qsc)
  file(COPY_FILE "${EXAMPLES}/${sample}" "${WORK}/art/${sample}")
endforeach()
execute_process(COMMAND "${PREFIX}/bin/tesmo" -q --preview --characters sample.qcg --palette sample.qcl sample.qsc
  WORKING_DIRECTORY "${WORK}/art" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("tesmo did not draw the samples' screen (${status})")
endif()

foreach(method IN ITEMS plain lz77 rle huffman4 huffman8 auto)
  set(build "${WORK}/${method}")
  set(compress "")
  if(NOT method STREQUAL "plain")
    set(compress "-DTESMO_COMPRESS=${method}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${EXAMPLES}/gba" -B "${build}" -G Ninja
    "-DCMAKE_TOOLCHAIN_FILE=${EXAMPLES}/gba/gba.cmake" "-Dtesmo_DIR=${PREFIX}/share/cmake/tesmo"
    "-DTESMO_ART=${WORK}/art" ${compress}
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("examples/gba (${method}) did not configure (${status}):\n${log}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("examples/gba (${method}) did not build (${status}):\n${log}")
  endif()
  if(method STREQUAL "plain")
    # The complement check: -(the sum of bytes 0xA0 to 0xBC) - 0x19, low 8 bits.
    file(READ "${build}/sample.gba" header OFFSET 160 LIMIT 30 HEX)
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
  endif()
  # What the emulator library keeps till the end is its own, not a leak of ours.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
                          "${CHECKER}" "${build}/sample.gba" "${WORK}/art/sample.scn.png"
    RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    fail("the emulator's frame (${method}) is not tesmo's picture:\n${log}")
  endif()
endforeach()
message(STATUS "package test: the emulator shows the samples as tesmo's picture does, packed by every method too")
