# Installs a build into a scratch prefix for the consumer tests, and checks the
# parts of the install that they do not use: the install says no warning; the
# loader's sources, the user's guide, formats.md, the licence, the samples and
# the starting program are as in the sources (the guide and formats.md with their links to
# examples/ made to reach examples/ beside them); every link of the guide and
# of formats.md reaches a file of the install (and a heading there), as does
# every picture they show; and the manual page names the installed files by
# their paths under the scratch prefix, which the configure did not know.
#   cmake -DBUILD_DIR=<build dir> -DPREFIX=<scratch prefix> -DSOURCE_DIR=<tesmo's sources>
#         -DDOCDIR=<docs folder, relative> -P install_package.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  fail("cmake --install failed (${status}):\n${log}")
endif()
if(log MATCHES "Warning|Error")
  fail("cmake --install warns:\n${log}")
endif()

foreach(file IN ITEMS share/cmake/tesmo/tesmoConfig.cmake share/cmake/tesmo/tesmoConfigVersion.cmake share/tesmo/tesmo.mk)
  if(NOT EXISTS "${PREFIX}/${file}")
    fail("not installed: ${PREFIX}/${file}")
  endif()
endforeach()
# The loader and tpack's decoders, as in the sources.
foreach(source IN ITEMS tesmo_unpack.c tesmo_unpack.h tpack_arm.s tpack_tables.s tpack.c tpack.h)
  expect_same("${PREFIX}/share/tesmo/unpack/${source}" "${SOURCE_DIR}/unpack/${source}")
endforeach()
foreach(document IN ITEMS README.md formats.md)
  file(READ "${SOURCE_DIR}/docs/${document}" text)
  string(REPLACE "](../examples/" "](examples/" text "${text}")
  string(REPLACE "](../examples)" "](examples/)" text "${text}")
  file(WRITE "${PREFIX}.${document}" "${text}")
  expect_same("${PREFIX}/${DOCDIR}/${document}" "${PREFIX}.${document}")
endforeach()
file(GLOB program RELATIVE "${SOURCE_DIR}/examples" "${SOURCE_DIR}/examples/gba/*")
foreach(sample IN ITEMS sample.qcg sample.chr sample.qcl sample.pal sample.qsc sample.scn sample.qce sample.anm
                        expected-console.txt ${program})
  expect_same("${PREFIX}/${DOCDIR}/examples/${sample}" "${SOURCE_DIR}/examples/${sample}")
endforeach()
expect_same("${PREFIX}/${DOCDIR}/LICENSE" "${SOURCE_DIR}/LICENSE")

# A heading's anchor as Markdown renderers make it: lower case, spaces made
# "-", other punctuation dropped.
function(anchor_of variable heading)
  string(TOLOWER "${heading}" anchor)
  string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
  string(REPLACE " " "-" anchor "${anchor}")
  set(${variable} "${anchor}" PARENT_SCOPE)
endfunction()
set(docs "${PREFIX}/${DOCDIR}")
foreach(document IN ITEMS README.md formats.md)
  file(READ "${docs}/${document}" text)
  # No brackets in the list: CMake would not split it inside them.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REGEX MATCHALL ">\\([^)]*\\)" links "${text}")
  if(document STREQUAL "README.md" AND NOT links)
    fail("the installed guide has no links")
  endif()
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^>\\((.*)\\)$" "\\1" target "${link}")
    string(REGEX MATCH "^([^#]*)(#(.*))?$" parts "${target}")
    set(file "${CMAKE_MATCH_1}")
    set(anchor "${CMAKE_MATCH_3}")
    if(file MATCHES "^[a-z]+:")
      continue()  # a web address
    endif()
    if(file STREQUAL "")
      set(file "${document}")  # an anchor of its own
    endif()
    if(file MATCHES "^/" OR NOT EXISTS "${docs}/${file}")
      fail("the installed ${document} links to ${target}, which is not in ${docs}")
    endif()
    if(anchor)
      file(STRINGS "${docs}/${file}" headings REGEX "^#+ ")
      set(found FALSE)
      foreach(heading IN LISTS headings)
        string(REGEX REPLACE "^#+ +" "" heading "${heading}")
        anchor_of(made "${heading}")
        if(made STREQUAL anchor)
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        fail("the installed ${document} links to ${target}, but ${file} has no heading with that anchor")
      endif()
    endif()
  endforeach()
  # And the pictures it shows.
  string(REGEX MATCHALL "<img src=\"[^\"]*\"" images "${text}")
  foreach(image IN LISTS images)
    string(REGEX REPLACE "^<img src=\"(.*)\"$" "\\1" file "${image}")
    if(NOT EXISTS "${docs}/${file}")
      fail("the installed ${document} shows ${file}, which is not in ${docs}")
    endif()
  endforeach()
endforeach()

# The page names the files where this install put them, and no other place.
file(READ "${PREFIX}/share/man/man1/tesmo.1" page)
# Read without the marks that let a long path break after a slash.
string(REPLACE "\\:" "" page "${page}")
foreach(path IN ITEMS "${PREFIX}/${DOCDIR}/formats.md" "${PREFIX}/${DOCDIR}/README.md"
                      "${PREFIX}/${DOCDIR}/examples/" "${PREFIX}/${DOCDIR}/LICENSE"
                      "${PREFIX}/share/cmake/tesmo/" "${PREFIX}/share/tesmo/tesmo.mk")
  string(FIND "${page}" "\n.I ${path}\n" named)
  if(named EQUAL -1)
    fail("the manual page does not name ${path}")
  endif()
  string(REGEX REPLACE "/$" "" file "${path}")
  if(NOT EXISTS "${file}")
    fail("the manual page names ${path}, which was not installed")
  endif()
endforeach()
if(page MATCHES "/usr/share")
  fail("the manual page of an install into ${PREFIX} still names paths under /usr/share")
endif()
# --help names formats.md where this install put it.
execute_process(COMMAND "${PREFIX}/bin/tesmo" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
string(FIND "${help}" "The formats and every message: ${PREFIX}/${DOCDIR}/formats.md, and man tesmo." named)
if(NOT status EQUAL 0 OR named EQUAL -1)
  fail("the installed tesmo's --help does not name ${PREFIX}/${DOCDIR}/formats.md (${status}):\n${help}")
endif()
message(STATUS "package test: installed into ${PREFIX}")
