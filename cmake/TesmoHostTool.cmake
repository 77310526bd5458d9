# In a cross build, the tesmo built here runs on the target system, not on
# the build machine. tesmo_add_assets() then runs a tesmo built for the build
# machine from these same sources, with its own compiler: a separate build of
# this project (an external project, as LLVM builds its native tools) in
# <binary dir>/host, built only when an asset target needs it, and again with
# every build so that it follows changes to the sources. tesmo::tesmo names it.
include(ExternalProject)

set(tesmo_host_dir "${PROJECT_BINARY_DIR}/host")
set(tesmo_host_executable "${tesmo_host_dir}/bin/tesmo${CMAKE_HOST_EXECUTABLE_SUFFIX}")

# A Release build in any generator, its executable in one known folder.
get_property(tesmo_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(tesmo_host_build "")
set(tesmo_host_generator_args "")
if(tesmo_multi_config)
  set(tesmo_host_build BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --config Release)
elseif(CMAKE_MAKE_PROGRAM)
  set(tesmo_host_generator_args "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}")
endif()

ExternalProject_Add(tesmo_host
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  PREFIX "${tesmo_host_dir}"
  BINARY_DIR "${tesmo_host_dir}/build"
  # An empty toolchain file, so that none comes from the environment either:
  # the build machine's own compiler.
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_BUILD_TYPE=Release
             "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${tesmo_host_dir}/bin"
             -DTESMO_BUILD_TESTS=OFF -DTESMO_INSTALL=OFF ${tesmo_host_generator_args}
  ${tesmo_host_build}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS "${tesmo_host_executable}"
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_OUTPUT_ON_FAILURE ON
  EXCLUDE_FROM_ALL ON)

add_executable(tesmo::tesmo IMPORTED GLOBAL)
set_target_properties(tesmo::tesmo PROPERTIES IMPORTED_LOCATION "${tesmo_host_executable}")
add_dependencies(tesmo::tesmo tesmo_host)
