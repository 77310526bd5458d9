# tesmo::unpack, the loader for the Game Boy Advance (unpack/): its sources,
# compiled into whatever links it by that target's own toolchain. Included
# by the installed package and by tesmo's own CMakeLists.txt for the
# subproject route.
#
# tesmo_unpack.c makes the BIOS's calls; tpack streams take tpack's ARM
# decoders, tpack_arm.s and tpack_tables.s, assembled by the project's ASM
# language. So with ASM enabled before find_package(tesmo) or
# add_subdirectory() of tesmo's sources (as project(game C ASM) does), they
# come with tesmo::unpack and tesmo_unpack() unpacks tpack streams too;
# without it, tesmo::unpack is the C file alone, every other method unpacks
# as before and a tpack stream gets TESMO_NO_TPACK. TESMO_UNPACK_TPACK, set
# before either, decides instead: OFF leaves the decoders out (they take
# internal work RAM whether a tpack stream is unpacked or not), ON without
# ASM stops the configure with what to do.

# _tesmo_unpack_sources(<target> <folder>): the loader's sources in <folder>
# as <target>'s interface.
function(_tesmo_unpack_sources target folder)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  set(tpack OFF)
  if("ASM" IN_LIST languages)
    set(tpack ON)
  endif()
  if(DEFINED TESMO_UNPACK_TPACK)
    if(TESMO_UNPACK_TPACK AND NOT tpack)
      message(FATAL_ERROR "tesmo::unpack: TESMO_UNPACK_TPACK is ON, and tpack's decoders are ARM assembly "
        "(tpack_arm.s, tpack_tables.s): enable the ASM language before find_package(tesmo) or "
        "add_subdirectory() of tesmo's sources, as project(<name> C ASM) does, or leave TESMO_UNPACK_TPACK unset")
    endif()
    set(tpack ${TESMO_UNPACK_TPACK})
  endif()
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SOURCES "${folder}/tesmo_unpack.c")
  set_property(TARGET ${target} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${folder}")
  if(tpack)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SOURCES "${folder}/tpack_arm.s" "${folder}/tpack_tables.s")
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS TESMO_UNPACK_TPACK)
  endif()
endfunction()
