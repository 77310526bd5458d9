# Read by cpack for each generator (CPACK_PROJECT_CONFIG_FILE).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The Debian forms of the docs, the manual page and the licence, in place of the plain ones.
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CPACK_TESMO_BINARY_DIR};tesmo;tesmo;/"
    "${CPACK_TESMO_BINARY_DIR};tesmo;examples;/"
    "${CPACK_TESMO_BINARY_DIR};tesmo;debian;/")
endif()
