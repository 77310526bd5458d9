# In a cross build, the tesmo built here runs on the target system, not on
# the build machine. tesmo_add_assets() then runs a tesmo built for the build
# machine from these same sources, with its own compiler: a separate build of
# this project (an external project, as LLVM builds its native tools) in
# <binary dir>/host, built only when an asset target needs it, and again with
# every build so that it follows changes to the sources. tesmo::tesmo names it.
include(ExternalProject)

set(tesmo_host_dir "${PROJECT_BINARY_DIR}/host")
set(tesmo_host_executable "${tesmo_host_dir}/bin/tesmo${CMAKE_HOST_EXECUTABLE_SUFFIX}")

# Nothing of the cross build's environment reaches the host build: an SDK's
# environment script exports its cross compiler as CC and CXX, its flags, and
# where its libraries are. Each is unset; the host compiler is the one CMake
# finds on the PATH.
set(tesmo_host_environment "${CMAKE_COMMAND}" -E env)
foreach(variable IN ITEMS CC CXX CPP CFLAGS CXXFLAGS CPPFLAGS LDFLAGS RC RCFLAGS
                          CMAKE_TOOLCHAIN_FILE CMAKE_GENERATOR CMAKE_GENERATOR_PLATFORM CMAKE_GENERATOR_TOOLSET
                          CMAKE_GENERATOR_INSTANCE CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES CMAKE_INSTALL_PREFIX
                          CMAKE_PREFIX_PATH CMAKE_SYSROOT CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
                          CMAKE_EXPORT_COMPILE_COMMANDS CMAKE_OSX_ARCHITECTURES ZLIB_ROOT
                          PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR)
  list(APPEND tesmo_host_environment "--unset=${variable}")
endforeach()

# A Release build in any generator, its executable in one known folder; an
# empty toolchain file, so that none comes from the cache either.
get_property(tesmo_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(tesmo_host_configure ${tesmo_host_environment} "${CMAKE_COMMAND}" -S <SOURCE_DIR> -B <BINARY_DIR>
    -G "${CMAKE_GENERATOR}" -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${tesmo_host_dir}/bin"
    -DTESMO_BUILD_TESTS=OFF -DTESMO_INSTALL=OFF)
if(CMAKE_GENERATOR_PLATFORM)
  list(APPEND tesmo_host_configure -A "${CMAKE_GENERATOR_PLATFORM}")
endif()
if(CMAKE_MAKE_PROGRAM AND NOT tesmo_multi_config)
  list(APPEND tesmo_host_configure "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}")
endif()
set(tesmo_host_build ${tesmo_host_environment} "${CMAKE_COMMAND}" --build <BINARY_DIR>)
if(tesmo_multi_config)
  list(APPEND tesmo_host_build --config Release)
endif()

ExternalProject_Add(tesmo_host
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  PREFIX "${tesmo_host_dir}"
  BINARY_DIR "${tesmo_host_dir}/build"
  CONFIGURE_COMMAND ${tesmo_host_configure}
  BUILD_COMMAND ${tesmo_host_build}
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
