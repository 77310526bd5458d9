# What `cmake --install` puts in place, in install components:
#   tesmo    the tool, README.md and formats.md, the CMake package, tesmo.mk
#   manual   the manual page (not on Windows)
#   license  LICENSE
#   debian   the Debian package's own forms of these (see TesmoPackaging.cmake);
#            installed only when asked for by name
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
              cmake/TesmoAssets.cmake cmake/tesmo_failed.cmake
  DESTINATION ${TESMO_CMAKE_DIR} COMPONENT tesmo)
install(FILES make/tesmo.mk DESTINATION ${CMAKE_INSTALL_DATADIR}/tesmo COMPONENT tesmo)
install(FILES README.md docs/formats.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tesmo)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

if(NOT WIN32)
  # The page names the installed files by the Debian package's paths; this
  # install's own paths replace them.
  file(READ docs/tesmo.1 page)
  string(REPLACE "/usr/share/doc/tesmo" "${CMAKE_INSTALL_FULL_DOCDIR}" page "${page}")
  string(REPLACE "/usr/share/tesmo" "${CMAKE_INSTALL_FULL_DATADIR}/tesmo" page "${page}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/man/tesmo.1 CONTENT "${page}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/tesmo.1)
  install(FILES ${PROJECT_BINARY_DIR}/man/tesmo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT manual)
endif()
