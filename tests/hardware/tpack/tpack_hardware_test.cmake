# tpack on the hardware: the cases' streams unpacked from ROM by the ARM
# decoders into work RAM and into video memory in the mGBA emulator library,
# their bytes checked there, the cycles counted by the program's timers.
#   cmake -DWORK=<scratch> -DSOURCE_DIR=<tesmo's sources> -DCASES=<tesmo_tpack_cases>
#         -DCHECKER=<tesmo_tpack_check, or empty> [-DDATA=<files;...>] -P tpack_hardware_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CHECKER)
  message("tpack hardware test: skipped: no mGBA library (libmgba-dev) to run the program in")
  return()
endif()
find_program(arm_gcc arm-none-eabi-gcc)
find_program(arm_objcopy arm-none-eabi-objcopy)
if(NOT arm_gcc OR NOT arm_objcopy)
  message("tpack hardware test: skipped: no arm-none-eabi-gcc (gcc-arm-none-eabi)")
  return()
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "tpack hardware test: ${command} failed (${status}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
run("${CASES}" "${WORK}" ${DATA})
set(here "${CMAKE_CURRENT_LIST_DIR}")
set(arm "${arm_gcc}" -mcpu=arm7tdmi -marm)
run(${arm} -c "${SOURCE_DIR}/examples/gba/crt0.s" -o crt0.o)
run(${arm} -O2 -ffreestanding -std=c99 -Wall -Wextra -Werror "-I${SOURCE_DIR}/unpack" -c "${here}/main.c" -o main.o)
run(${arm} -c "${SOURCE_DIR}/unpack/tpack_arm.s" -o tpack_arm.o)
run(${arm} -c "${SOURCE_DIR}/unpack/tpack_tables.s" -o tpack_tables.o)
run(${arm} -c cases.s -o cases.o)
run(${arm} -nostdlib -nostartfiles "-T${here}/tpack.ld" -Wl,--gc-sections crt0.o main.o tpack_arm.o tpack_tables.o cases.o -lgcc -o tpack.elf)
run("${arm_objcopy}" -O binary tpack.elf tpack.gba)
# What the emulator library keeps till the end is its own, not a leak of ours.
run("${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 "${CHECKER}" tpack.gba cases.tsv)
message("${out}")
