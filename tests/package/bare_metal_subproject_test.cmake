# tesmo's sources in a bare-metal build (arm-none-eabi, no zlib for the target):
# the project configures, and its art is converted by a tesmo built for the
# build machine. The project enables C and not ASM: tesmo::unpack is then the
# loader without tpack's ARM decoders, and builds; TESMO_UNPACK_TPACK ON
# stops its configure with what to do.
#   cmake -DWORK=<scratch folder> -DTESMO_SOURCE_DIR=<tesmo's sources> -DEXAMPLES=<examples/>
#         -DPACKAGE_DIR=<tests/package/> -P bare_metal_subproject_test.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

find_program(arm_compiler arm-none-eabi-g++)
if(NOT arm_compiler)
  message("package test: skipped: no arm-none-eabi-g++")
  return()
endif()
set(GENERATOR Ninja)
find_build_tool()  # or the test is skipped

set(source "${WORK}/game source")
set(build "${WORK}/game build")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${source}/art")
file(COPY_FILE "${EXAMPLES}/sample.qcg" "${source}/art/hero.qcg")
file(WRITE "${source}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(bare_metal_game LANGUAGES C)
include(FetchContent)
FetchContent_Declare(tesmo SOURCE_DIR \"${TESMO_SOURCE_DIR}\")
FetchContent_MakeAvailable(tesmo)
tesmo_add_assets(art FILES art/hero.qcg)
add_library(loader STATIC loader.c)
target_compile_options(loader PRIVATE -mcpu=arm7tdmi -ffreestanding -Wall -Werror)
target_link_libraries(loader PRIVATE tesmo::unpack)
")
file(WRITE "${source}/loader.c" "#include \"tesmo_unpack.h\"
int load(void *to, const void *stream) { return tesmo_unpack(to, stream, 0, 1); }
")
configure_and_build("the bare-metal project" "${source}" "${build}"
  "-DCMAKE_TOOLCHAIN_FILE=${PACKAGE_DIR}/arm-none-eabi.cmake" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
expect_same("${build}/hero.chr" "${EXAMPLES}/sample.chr")
# The loader's symbols: tesmo_unpack, and no decoder of tpack's.
find_program(arm_nm arm-none-eabi-nm REQUIRED)
execute_process(COMMAND "${arm_nm}" --defined-only "${build}/libloader.a" RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
if(NOT status EQUAL 0 OR NOT symbols MATCHES " T tesmo_unpack\n" OR symbols MATCHES "tpack")
  fail("the loader without ASM is not tesmo_unpack alone (${status}):\n${symbols}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${source}" -B "${WORK}/asked for tpack" -G Ninja
  "-DCMAKE_TOOLCHAIN_FILE=${PACKAGE_DIR}/arm-none-eabi.cmake" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DTESMO_UNPACK_TPACK=ON
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
string(REGEX REPLACE "[ \n]+" " " flat "${log}")
set(text "tesmo::unpack: TESMO_UNPACK_TPACK is ON, and tpack's decoders are ARM assembly (tpack_arm.s, tpack_tables.s): enable the ASM language before find_package(tesmo) or add_subdirectory() of tesmo's sources")
string(FIND "${flat}" "${text}" found)
if(status EQUAL 0 OR found EQUAL -1)
  fail("TESMO_UNPACK_TPACK ON without ASM did not stop the configure with \"${text}\" (${status}):\n${log}")
endif()
message(STATUS "package test: the bare-metal project configured, converted its art and built the loader without ASM")
