# What `cmake --install` puts in place, in install components:
#   tesmo    the tool, the CMake package, tesmo.mk, the loader's and tpack's
#            decoders' sources
#   docs     the user's guide (docs/README.md) and formats.md, side by side,
#            as the guide's links expect
#   manual   the manual page (not on Windows)
#   license  LICENSE
#   examples the bundled samples that formats.md shows, in examples/ beside it,
#            and the starting program for the Game Boy Advance, examples/gba/
#   debian   the Debian package's own forms of the docs, the page and the
#            licence (see TesmoPackaging.cmake); installed only when asked for
#            by name
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESMO_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/tesmo)

# Only the executable is exported: nothing links against tesmo.
install(TARGETS tesmo EXPORT tesmoTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tesmo)
install(EXPORT tesmoTargets NAMESPACE tesmo:: DESTINATION ${TESMO_CMAKE_DIR} COMPONENT tesmo)
configure_package_config_file(cmake/tesmoConfig.cmake.in ${PROJECT_BINARY_DIR}/tesmoConfig.cmake
  INSTALL_DESTINATION ${TESMO_CMAKE_DIR})
# A build tool: the consumer's target architecture does not matter.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tesmoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/tesmoConfig.cmake ${PROJECT_BINARY_DIR}/tesmoConfigVersion.cmake
              cmake/TesmoAssets.cmake cmake/TesmoUnpack.cmake cmake/tesmo_failed.cmake cmake/tesmo_embed.c
  DESTINATION ${TESMO_CMAKE_DIR} COMPONENT tesmo)
install(FILES cmake/tesmo_embed.c DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmo COMPONENT tesmo)
# The loader's sources, which the consumer's own toolchain compiles: for the
# CMake package's tesmo::unpack, and beside tesmo.mk for make; tpack's ARM
# decoders with their tables, and its plain C decoder.
install(FILES unpack/tesmo_unpack.c unpack/tesmo_unpack.h unpack/tpack_arm.s unpack/tpack_tables.s unpack/tpack.c
              unpack/tpack.h
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmo/unpack COMPONENT tesmo)
# tesmo.mk, with tesmo's kinds and methods written in, and the path of the
# tesmo that the install puts beside it, known only when the install runs (its
# prefix may hold spaces, which make cannot take in the path of the file it
# includes). The build's own copy, for the tests, names the configured
# install's tesmo. Both lists are read when CMake configures.
_tesmo_make_kinds(TESMO_MAKE_KINDS)
_tesmo_make_methods(TESMO_MAKE_METHODS)
set(TESMO_MAKE_TOOL "${CMAKE_INSTALL_FULL_BINDIR}/tesmo${CMAKE_EXECUTABLE_SUFFIX}")
set(TESMO_MAKE_EMBED "${CMAKE_INSTALL_FULL_DATADIR}/tesmo/tesmo_embed.c")
configure_file(make/tesmo.mk.in ${PROJECT_BINARY_DIR}/tesmo.mk @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS formats/kinds.def compression/methods.def)
set(make_module_code [=[
 block()
  set(TESMO_MAKE_KINDS "@TESMO_MAKE_KINDS@")
  set(TESMO_MAKE_METHODS "@TESMO_MAKE_METHODS@")
  set(TESMO_MAKE_TOOL "@CMAKE_INSTALL_BINDIR@/tesmo@CMAKE_EXECUTABLE_SUFFIX@")
  cmake_path(ABSOLUTE_PATH TESMO_MAKE_TOOL BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
  set(folder "@CMAKE_INSTALL_DATADIR@/tesmo")
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
  set(TESMO_MAKE_EMBED "${folder}/tesmo_embed.c")
  string(RANDOM LENGTH 16 scratch)
  set(scratch "@PROJECT_BINARY_DIR@/make/install-${scratch}")
  configure_file("@PROJECT_SOURCE_DIR@/make/tesmo.mk.in" "${scratch}/tesmo.mk" @ONLY)
  file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${scratch}/tesmo.mk")
  file(REMOVE_RECURSE "${scratch}")
 endblock()
]=])
string(CONFIGURE "${make_module_code}" make_module_code @ONLY)
install(CODE "${make_module_code}" COMPONENT tesmo)
install(FILES formats/kinds.def DESTINATION ${TESMO_CMAKE_DIR} RENAME tesmo_kinds.def COMPONENT tesmo)
install(FILES compression/methods.def DESTINATION ${TESMO_CMAKE_DIR} RENAME tesmo_methods.def COMPONENT tesmo)
# The guide and formats.md as installed: what they show of examples/ (the
# samples, the starting program) stands in examples/ beside them.
foreach(document IN ITEMS README.md formats.md)
  file(READ docs/${document} text)
  string(REPLACE "](../examples/" "](examples/" text "${text}")
  string(REPLACE "](../examples)" "](examples/)" text "${text}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/${document} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/${document})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/doc/README.md docs/sample.scn.png ${PROJECT_BINARY_DIR}/doc/formats.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
file(GLOB tesmo_samples examples/sample.* examples/expected-console.txt)
install(FILES ${tesmo_samples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT examples)
install(DIRECTORY examples/gba DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT examples)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# The page's version must be this one.
file(STRINGS docs/tesmo.1 title REGEX "^[.]TH ")
if(NOT title MATCHES "\"tesmo ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "docs/tesmo.1 is not the page of tesmo ${PROJECT_VERSION}: ${title}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/tesmo.1)

if(NOT WIN32)
  # The page names the installed files by the Debian package's paths under
  # /usr. An install gets the paths under its own prefix, which is known only
  # when it runs (`cmake --install --prefix` may name another than the
  # configure's), so the page is written then.
  # In a block of its own: no name it sets reaches the rest of the install
  # script, whose if() would read a quoted "debian" as one.
  set(page_code [=[
   block()
    set(dirs "@CMAKE_INSTALL_DOCDIR@" "@CMAKE_INSTALL_DATADIR@/cmake/tesmo" "@CMAKE_INSTALL_DATADIR@/tesmo"
             "@CMAKE_INSTALL_MANDIR@/man1")
    set(full "")
    foreach(dir IN LISTS dirs)
      cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
      list(APPEND full "${dir}")
    endforeach()
    file(READ "@PROJECT_SOURCE_DIR@/docs/tesmo.1" page)
    foreach(debian IN ITEMS /usr/share/doc/tesmo /usr/share/cmake/tesmo /usr/share/tesmo)
      list(POP_FRONT full dir)
      # A path longer than a line may break after any slash (\: marks where).
      string(REPLACE "/" "/\\:" dir "${dir}")
      string(REPLACE "${debian}" "${dir}" page "${page}")
    endforeach()
    # A folder of this install's own: two installs at once write two pages.
    string(RANDOM LENGTH 16 folder)
    set(folder "@PROJECT_BINARY_DIR@/man/install-${folder}")
    file(WRITE "${folder}/tesmo.1" "${page}")
    file(INSTALL DESTINATION "${full}" TYPE FILE FILES "${folder}/tesmo.1")
    file(REMOVE_RECURSE "${folder}")
   endblock()
  ]=])
  string(CONFIGURE "${page_code}" page_code @ONLY)
  install(CODE "${page_code}" COMPONENT manual)
endif()
