# tesmo's sources in a bare-metal build (arm-none-eabi, no zlib for the target):
# the project configures, and its art is converted by a tesmo built for the
# build machine.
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
project(bare_metal_game LANGUAGES NONE)
include(FetchContent)
FetchContent_Declare(tesmo SOURCE_DIR \"${TESMO_SOURCE_DIR}\")
FetchContent_MakeAvailable(tesmo)
tesmo_add_assets(art FILES art/hero.qcg)
")
configure_and_build("the bare-metal project" "${source}" "${build}"
  "-DCMAKE_TOOLCHAIN_FILE=${PACKAGE_DIR}/arm-none-eabi.cmake" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
expect_same("${build}/hero.chr" "${EXAMPLES}/sample.chr")
message(STATUS "package test: the bare-metal project configured and converted its art")
