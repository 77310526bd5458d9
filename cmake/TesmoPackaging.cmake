# Packages made with CPack from an install:
#   cpack --preset deb            a Debian package, from the deb build
#   cpack --preset windows-zip    a .zip of the Windows build
# The Debian package takes the install component "debian" in place of the
# docs, the manual page and the licence: Debian wants the page, the changelog
# and documentation over 4 kB compressed with gzip -9n (as debhelper does it),
# and a copyright file in its machine-readable form. Its binary is built with
# Debian's hardening flags: the "deb" preset.

set(TESMO_PACKAGE_CONTACT "the tesmo authors <tesmo@example.org>" CACHE STRING
    "Maintainer of the packages, as \"name <address>\"")

set(CPACK_PACKAGE_NAME tesmo)
set(CPACK_PACKAGE_VENDOR "the tesmo authors")
set(CPACK_PACKAGE_CONTACT "${TESMO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile-graphics editor files to compact game binaries")
# Lines of at most 80 characters, as Debian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tesmo converts the character, palette, screen and cell files of a"
  "tile-graphics editor (.qsc, .qcg, .qcl, .qce) into compact binaries that a"
  "game loads (.chr, .pal, .scn, .anm), keeping only the data a program needs."
  "A CMake package (find_package(tesmo), tesmo_add_assets) and tesmo.mk for"
  "GNU make convert a project's art as part of its build.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/docs/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/TesmoCPackOptions.cmake)
set(CPACK_TESMO_BINARY_DIR ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(NOT WIN32)
  find_program(TESMO_GZIP gzip)
  if(NOT TESMO_GZIP)
    message(WARNING "No gzip: the Debian package cannot be made")
  else()
    set(debian ${PROJECT_BINARY_DIR}/debian)
    # The guide over 4 kB is compressed too; the page (which names the
    # package's paths under /usr as it is) and the guide then name the
    # compressed files.
    file(SIZE ${PROJECT_SOURCE_DIR}/docs/README.md readme_size)
    set(readme README.md)
    if(readme_size GREATER 4096)
      set(readme README.md.gz)
    endif()
    file(READ ${PROJECT_SOURCE_DIR}/docs/tesmo.1 page)
    string(REPLACE "/usr/share/doc/tesmo/formats.md" "/usr/share/doc/tesmo/formats.md.gz" page "${page}")
    string(REPLACE "/usr/share/doc/tesmo/README.md" "/usr/share/doc/tesmo/${readme}" page "${page}")
    string(REPLACE "/usr/share/doc/tesmo/LICENSE" "/usr/share/doc/tesmo/copyright" page "${page}")
    file(READ ${PROJECT_BINARY_DIR}/doc/README.md guide)
    string(REPLACE "](formats.md" "](formats.md.gz" guide "${guide}")
    # Written only when changed, so that the build compresses them only then.
    file(MAKE_DIRECTORY ${debian}/plain)
    set(names tesmo.1 README.md)
    set(texts page guide)
    foreach(name text IN ZIP_LISTS names texts)
      set(path ${debian}/plain/${name})
      set(old "")
      if(EXISTS ${path})
        file(READ ${path} old)
      endif()
      if(NOT old STREQUAL "${${text}}")
        file(WRITE ${path} "${${text}}")
      endif()
    endforeach()
    file(COPY_FILE ${PROJECT_BINARY_DIR}/doc/formats.md ${debian}/plain/formats.md ONLY_IF_DIFFERENT)
    file(COPY_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${debian}/plain/changelog ONLY_IF_DIFFERENT)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/README.md docs/formats.md)

    set(compressed tesmo.1 changelog formats.md)
    if(readme STREQUAL "README.md.gz")
      list(APPEND compressed README.md)
    endif()
    set(plain "")
    set(copies "")
    set(gzipped "")
    foreach(name IN LISTS compressed)
      list(APPEND plain ${debian}/plain/${name})
      list(APPEND copies ${debian}/${name})
      list(APPEND gzipped ${debian}/${name}.gz)
    endforeach()
    # gzip -n: no name nor time in the header, so the same text gives the same bytes.
    add_custom_command(OUTPUT ${gzipped}
      COMMAND ${CMAKE_COMMAND} -E copy ${plain} ${debian}
      COMMAND ${TESMO_GZIP} -9nf ${copies}
      DEPENDS ${plain}
      COMMENT "Compressing the manual page, the changelog and the docs for the Debian package"
      VERBATIM)
    add_custom_target(tesmo_debian_files ALL DEPENDS ${gzipped})

    # The changelog's latest entry must be this version's.
    file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog latest LIMIT_COUNT 1)
    if(NOT latest MATCHES "^tesmo \\(${PROJECT_VERSION}\\) ")
      message(FATAL_ERROR "cmake/debian/changelog has no entry for ${PROJECT_VERSION} on top: ${latest}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS cmake/debian/changelog LICENSE)

    # The licence in Debian's copyright format: its text, indented, with " ." for empty lines.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(REGEX REPLACE "^.*\nCopyright \\(c\\) ([^\n]*)\n\n" "" permission "${licence}")
    string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" holder "${licence}")
    set(holder "${CMAKE_MATCH_1}")
    string(STRIP "${permission}" permission)
    string(REPLACE "\n\n" "\n.\n" permission "${permission}")
    string(REPLACE "\n" "\n " permission "${permission}")
    file(CONFIGURE OUTPUT ${debian}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tesmo

Files: *
Copyright: @holder@
License: Expat
 @permission@
")

    install(FILES ${debian}/tesmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
    set(readme_file ${debian}/README.md.gz)
    if(readme STREQUAL "README.md")
      set(readme_file ${debian}/plain/README.md)
    endif()
    install(FILES ${debian}/copyright ${debian}/changelog.gz ${debian}/formats.md.gz ${readme_file}
      DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      RENAME tesmo COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
endif()

include(CPack)
