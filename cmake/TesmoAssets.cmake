# tesmo_add_assets(): converts art with tesmo as part of a CMake build.
#
#   tesmo_add_assets(<target> FILES <input>...
#                    [OUTPUT_DIRECTORY <dir>] [OUTPUTS <variable>] [EXCLUDE_FROM_ALL]
#                    [HEADERS] [EMBED] [SYMBOL_PREFIX <prefix>] [COMPRESS <method>] [SCREENBLOCKS])
#
# Makes the target <target>, which depends on the output of every input, each
# converted into <dir> (default: the current binary folder; a relative <dir> is
# taken from there) under the name tesmo gives it: hero.v2.qcg -> hero.chr,
# boss.v2.qce -> boss.v2.anm. Relative inputs are taken from the current source
# folder. OUTPUTS sets <variable> to the list of output paths. The target is
# part of the default build unless EXCLUDE_FROM_ALL is given.
#
# HEADERS writes a C header beside each output, <output>.h (hero.chr.h), with
# what a loader needs of it (tesmo --header), and makes <target> a library:
# linking it puts <dir> on the include path and builds the headers before any
# source of the linking target compiles. EMBED implies HEADERS and links each
# output's bytes into the program as the array the header declares
# (hero_chr): read-only data, 4-byte aligned, with GCC or Clang (any target:
# ELF, PE, Mach-O, bare metal). A changed output is linked in again; a header
# whose text stays the same is left alone, so nothing that includes it is
# compiled again. Both need C or C++ enabled in the project. SYMBOL_PREFIX
# puts <prefix> before every array name (lvl1_ gives lvl1_hero_chr), in upper
# case before the header's macros and include guard (LVL1_HERO_CHR_SIZE), and
# before the header's name (lvl1_hero.chr.h), so that two targets can each
# hold a hero.qcg.
#
# COMPRESS packs each output's data as the BIOS unpacks it (tesmo --compress):
# lz77, rle, huffman4, huffman8, none or auto. SCREENBLOCKS writes text
# screens in blocks of 32 x 32 entries (tesmo --screenblocks).
#
# Two inputs of one build whose outputs, or arrays, would be one (hero.qcg and
# hero.v2.qcg; hero.qcg and Hero.qcg, a-b.qcg and a_b.qcg with HEADERS) stop
# the configure with both names.
#
# Each input is one custom command that runs `tesmo -q -o <output> <input>`
# (with `--header <output>.h` for HEADERS), remade when its input or tesmo
# changes, or when the output is missing. When tesmo fails (exit status not
# 0), its line "tesmo: <input>: <reason>" is in the build's log, the step
# fails and the output is removed: an earlier one, or the shortened .anm that
# tesmo keeps for a cell file with a missing block.
#
# The tesmo run is TESMO_EXECUTABLE when that is set, else the executable
# target tesmo::tesmo: the installed one (find_package(tesmo)), or the one
# that tesmo's own build gives (add_subdirectory, FetchContent), which in a
# cross build is a tesmo built for the build machine.
include_guard(GLOBAL)

set(TESMO_EXECUTABLE "" CACHE FILEPATH
    "A tesmo that runs on the build machine, for tesmo_add_assets to run in place of tesmo::tesmo")

# tesmo's own list of the kinds it converts (kinds.def: installed beside this
# file, or in tesmo's sources), read once: for each kind, in the order tesmo
# tries them, "<extension>|<cut at>|<output extension>".
function(_tesmo_read_kinds)
  set(list "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tesmo_kinds.def")
  if(NOT EXISTS "${list}")
    set(list "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../formats/kinds.def")
  endif()
  file(STRINGS "${list}" rows REGEX "^TESMO_KIND[(]")
  set(kinds "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^TESMO_KIND[(][a-z]+, \"([^\"|]+)\", \"([^\"|]+)\", \"([^\"|]+)\", [A-Za-z]+[)]$")
      message(FATAL_ERROR "tesmo: ${list}: a row that is not TESMO_KIND(name, \"ext\", \"cut\", \"out\", Converter): ${row}")
    endif()
    list(APPEND kinds "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
  endforeach()
  set_property(GLOBAL PROPERTY TESMO_KINDS "${kinds}")
endfunction()
_tesmo_read_kinds()

# The source that links an output in (EMBED), beside this file once installed.
set(_TESMO_EMBED_SOURCE "${CMAKE_CURRENT_LIST_DIR}/tesmo_embed.c" CACHE INTERNAL "tesmo_add_assets' EMBED source")

# tesmo_output_name(<variable> <input>): sets <variable> to the file name that
# tesmo gives the output of <input>, or to "" when tesmo converts no such file:
# the first kind whose extension the file name holds anywhere, the name cut
# at the first place that holds the kind's cut text and given its output
# extension.
function(tesmo_output_name variable input)
  cmake_path(SET path "${input}")
  cmake_path(GET path FILENAME name)
  get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
  set(result "")
  foreach(kind IN LISTS kinds)
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 extension)
    string(FIND "${name}" "${extension}" at)
    if(at EQUAL -1)
      continue()
    endif()
    list(GET kind 1 cut)
    list(GET kind 2 output)
    string(FIND "${name}" "${cut}" at)
    string(SUBSTRING "${name}" 0 ${at} stem)
    set(result "${stem}${output}")
    break()
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# The kinds as tesmo.mk takes them, "<extension>/<cut at>/<output extension>"
# each, for the tesmo.mk that the install writes.
function(_tesmo_make_kinds variable)
  get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
  string(REPLACE "|" "/" kinds "${kinds}")
  string(REPLACE ";" " " kinds "${kinds}")
  set(${variable} "${kinds}" PARENT_SCOPE)
endfunction()

# TESMO_EXECUTABLE must be a tesmo that runs here and knows -q and -o (1.1 and
# later; --header, for HEADERS and EMBED, 1.2; --symbol, for SYMBOL_PREFIX,
# 1.3): an older one would skip them,
# write beside the input and exit 0.
# The verdict holds for the file as it was checked, by its size and time: one
# replaced at the same path is checked again, and, as the executable is a
# dependency of the configure, the next build configures again to do it.
function(_tesmo_check_executable target minimum)
  set(identity "${TESMO_EXECUTABLE}|${minimum}")
  if(EXISTS "${TESMO_EXECUTABLE}" AND NOT IS_DIRECTORY "${TESMO_EXECUTABLE}")
    file(SIZE "${TESMO_EXECUTABLE}" size)
    file(TIMESTAMP "${TESMO_EXECUTABLE}" time "%Y-%m-%dT%H:%M:%S.%f" UTC)
    string(APPEND identity "|${size}|${time}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TESMO_EXECUTABLE}")
  endif()
  if(identity STREQUAL _TESMO_CHECKED_EXECUTABLE)
    return()
  endif()
  set(why "")
  if(NOT EXISTS "${TESMO_EXECUTABLE}" OR IS_DIRECTORY "${TESMO_EXECUTABLE}")
    set(why "there is no such file")
  else()
    execute_process(COMMAND "${TESMO_EXECUTABLE}" --version TIMEOUT 60
      RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0 OR NOT said MATCHES "^tesmo ([0-9]+[.][0-9]+[.][0-9]+)")
      string(STRIP "${said}" said)
      set(why "`--version` did not name a tesmo (${status}): ${said}")
    elseif(CMAKE_MATCH_1 VERSION_LESS minimum OR NOT CMAKE_MATCH_1 VERSION_LESS 2)
      set(why "it is tesmo ${CMAKE_MATCH_1}, and tesmo_add_assets needs ${minimum} or a later 1.x")
    endif()
  endif()
  if(why)
    unset(_TESMO_CHECKED_EXECUTABLE CACHE)
    message(FATAL_ERROR "tesmo_add_assets(${target}): TESMO_EXECUTABLE is ${TESMO_EXECUTABLE}, "
      "but ${why}. Set it to a tesmo that runs on this machine, or to \"\" for tesmo::tesmo.")
  endif()
  set(_TESMO_CHECKED_EXECUTABLE "${identity}" CACHE INTERNAL "TESMO_EXECUTABLE, once checked: its path, size and time")
endfunction()

function(tesmo_add_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL;HEADERS;EMBED;SCREENBLOCKS" "OUTPUT_DIRECTORY;OUTPUTS;SYMBOL_PREFIX;COMPRESS"
    "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tesmo_add_assets: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_FILES)
    message(FATAL_ERROR "tesmo_add_assets(${target}): no FILES given")
  endif()

  if(arg_EMBED)
    set(arg_HEADERS TRUE)
  endif()
  set(layout_arguments "")
  if(DEFINED arg_COMPRESS)
    if(NOT arg_COMPRESS MATCHES "^(lz77|rle|huffman4|huffman8|none|auto)$")
      message(FATAL_ERROR "tesmo_add_assets(${target}): COMPRESS ${arg_COMPRESS} is no method: use lz77, rle, "
        "huffman4, huffman8, none or auto")
    endif()
    set(layout_arguments --compress ${arg_COMPRESS})
  endif()
  if(arg_SCREENBLOCKS)
    list(APPEND layout_arguments --screenblocks)
  endif()
  if(DEFINED arg_SYMBOL_PREFIX)
    if(NOT arg_SYMBOL_PREFIX MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "tesmo_add_assets(${target}): SYMBOL_PREFIX \"${arg_SYMBOL_PREFIX}\" cannot begin a "
        "name of C: use letters, digits and \"_\", no digit first")
    endif()
    if(NOT arg_HEADERS)
      message(FATAL_ERROR "tesmo_add_assets(${target}): SYMBOL_PREFIX names arrays, which only HEADERS and EMBED declare")
    endif()
  endif()
  set(language "")
  if(arg_HEADERS)
    get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
    if("C" IN_LIST languages)
      set(language C)
      set(source_extension c)
    elseif("CXX" IN_LIST languages)
      set(language CXX)
      set(source_extension cpp)
    else()
      message(FATAL_ERROR "tesmo_add_assets(${target}): HEADERS and EMBED need C or C++: enable_language(C)")
    endif()
    if(arg_EMBED AND CMAKE_${language}_COMPILER_ID MATCHES "MSVC")
      message(FATAL_ERROR "tesmo_add_assets(${target}): EMBED needs GCC or Clang, which take .incbin")
    endif()
  endif()

  if(NOT TESMO_EXECUTABLE STREQUAL "")
    set(minimum 1.1)
    if(arg_HEADERS)
      set(minimum 1.2)
    endif()
    if(DEFINED arg_SYMBOL_PREFIX OR DEFINED arg_COMPRESS OR arg_SCREENBLOCKS)
      set(minimum 1.3)
    endif()
    _tesmo_check_executable(${target} ${minimum})
    set(tesmo "${TESMO_EXECUTABLE}")
    set(tesmo_depends "${TESMO_EXECUTABLE}")
  elseif(TARGET tesmo::tesmo)
    # An installed package made for another system (the Windows .zip found
    # from a cross build, say) holds a tesmo that cannot run here.
    get_target_property(system tesmo::tesmo TESMO_SYSTEM_NAME)
    if(system AND NOT system STREQUAL CMAKE_HOST_SYSTEM_NAME)
      message(FATAL_ERROR "tesmo_add_assets(${target}): the tesmo package found (${tesmo_DIR}) holds a "
        "tesmo for ${system}, which cannot run on this ${CMAKE_HOST_SYSTEM_NAME} machine. Point tesmo_DIR at "
        "a package installed for this machine, or set TESMO_EXECUTABLE to a tesmo that runs here.")
    endif()
    # The target itself as a dependency: it is built first, and a new tesmo
    # converts everything again.
    set(tesmo "$<TARGET_FILE:tesmo::tesmo>")
    set(tesmo_depends tesmo::tesmo)
  else()
    message(FATAL_ERROR "tesmo_add_assets(${target}): there is no tesmo::tesmo target; "
      "use find_package(tesmo), add tesmo's source tree to the build, or set TESMO_EXECUTABLE")
  endif()

  set(directory "${CMAKE_CURRENT_BINARY_DIR}")
  if(DEFINED arg_OUTPUT_DIRECTORY)
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      NORMALIZE OUTPUT_VARIABLE directory)
  endif()
  # tesmo writes into an existing folder only. Ninja makes the folders of
  # its outputs itself; with any other generator each step makes its own, so
  # that a folder removed between builds comes back.
  file(MAKE_DIRECTORY "${directory}")
  set(make_folder "")
  if(NOT CMAKE_GENERATOR MATCHES "^Ninja")
    set(make_folder COMMAND "${CMAKE_COMMAND}" -E make_directory "${directory}")
  endif()
  set(failed "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tesmo_failed.cmake")

  set(outputs "")
  set(headers "")
  set(embedded "")
  set(symbols "")
  foreach(input IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE source)
    tesmo_output_name(name "${source}")
    if(name STREQUAL "")
      get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
      list(TRANSFORM kinds REPLACE "[|].*" "")
      list(JOIN kinds ", " extensions)
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${input} is no kind of file that tesmo "
        "converts (its name holds none of ${extensions})")
    endif()
    set(output "${directory}/${name}")
    # Two inputs cut to the same name (hero.qcg, hero.v2.qcg) would overwrite each other.
    get_property(other GLOBAL PROPERTY "TESMO_ASSET_OUTPUT ${output}")
    if(other)
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} would be converted to ${output}, "
        "which ${other} already gives; convert one of them into another OUTPUT_DIRECTORY")
    endif()
    set_property(GLOBAL PROPERTY "TESMO_ASSET_OUTPUT ${output}" "${source}")
    list(APPEND outputs "${output}")

    # The header is a byproduct: tesmo leaves it as it was, its time included,
    # when its text is the same, and the step runs again for the output alone.
    set(header_arguments "")
    set(byproducts "")
    if(arg_HEADERS)
      # One array name in the whole program: two would link as one, or not at all.
      _tesmo_symbol(symbol "${name}")
      string(PREPEND symbol "${arg_SYMBOL_PREFIX}")
      get_property(other GLOBAL PROPERTY "TESMO_ASSET_SYMBOL ${symbol}")
      if(other)
        message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} and ${other} would both be linked in as "
          "${symbol}; give one of their targets a SYMBOL_PREFIX, or rename one")
      endif()
      set_property(GLOBAL PROPERTY "TESMO_ASSET_SYMBOL ${symbol}" "${source}")
      list(APPEND symbols "${symbol}")
      # Named after its array too, so that two targets' headers of one name
      # cannot stand in for each other on an include path.
      set(header "${directory}/${arg_SYMBOL_PREFIX}${name}.h")
      set(header_arguments --header "${header}")
      if(DEFINED arg_SYMBOL_PREFIX)
        list(APPEND header_arguments --symbol "${symbol}")
      endif()
      set(byproducts BYPRODUCTS "${header}")
      list(APPEND headers "${header}")
    endif()
    # tesmo alone when it succeeds. "||" is handed to the shell as it is, and
    # the script runs only after a failure: it removes the output and fails.
    # Every path is absolute, so none is taken for an option.
    add_custom_command(
      OUTPUT "${output}"
      ${byproducts}
      ${make_folder}
      COMMAND "${tesmo}" -q -o "${output}" ${header_arguments} ${layout_arguments} "${source}"
              || "${CMAKE_COMMAND}" "-DOUTPUT=${output}" -P "${failed}"
      DEPENDS "${source}" ${tesmo_depends}
      COMMENT "Converting ${input} with tesmo"
      VERBATIM)
    if(arg_EMBED)
      list(APPEND embedded "${output}")
    endif()
  endforeach()

  set(all ALL)
  if(arg_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  if(NOT arg_HEADERS)
    add_custom_target(${target} ${all} DEPENDS ${outputs})
  else()
    # A library, so that linking it gives the include path and the order of
    # the build. Its one source of its own includes every header, so that a
    # header that does not compile shows here; EMBED adds one source an output.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${target}_tesmo/headers.${source_extension}")
    set(text "/* Written by tesmo_add_assets(${target}): every header of its outputs. */\n")
    foreach(header IN LISTS headers)
      cmake_path(GET header FILENAME name)
      string(APPEND text "#include \"${name}\"\n")
    endforeach()
    _tesmo_write_if_changed("${sources}" "${text}")
    foreach(output symbol IN ZIP_LISTS embedded symbols)
      if(NOT arg_EMBED)
        break()
      endif()
      set(embed "${CMAKE_CURRENT_BINARY_DIR}/${target}_tesmo/${symbol}.${source_extension}")
      _tesmo_embed_source(text "${output}" "${symbol}")
      _tesmo_write_if_changed("${embed}" "${text}")
      # .incbin reads the output, which no compiler's list of dependencies names.
      set_source_files_properties("${embed}" PROPERTIES OBJECT_DEPENDS "${output}")
      list(APPEND sources "${embed}")
    endforeach()
    set_source_files_properties(${outputs} ${headers} PROPERTIES HEADER_FILE_ONLY ON)
    add_library(${target} OBJECT ${sources} ${outputs} ${headers})
    target_include_directories(${target} PUBLIC "${directory}")
    if(NOT all)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
  if(DEFINED arg_OUTPUTS)
    set(${arg_OUTPUTS} "${outputs}" PARENT_SCOPE)
  endif()
endfunction()

# _tesmo_symbol(<variable> <output file name>): the array an output is linked
# in as, by tesmo's rule for its header: boss.v2.anm -> boss_v2_anm, a "_" in
# front of a leading digit.
function(_tesmo_symbol variable name)
  string(TOLOWER "${name}" symbol)
  string(REGEX REPLACE "[^a-z0-9]" "_" symbol "${symbol}")
  if(symbol MATCHES "^[0-9]")
    string(PREPEND symbol "_")
  endif()
  set(${variable} "${symbol}" PARENT_SCOPE)
endfunction()

# _tesmo_embed_source(<variable> <output> <symbol>): a C (or C++) source
# that links the bytes of <output> in as the array <symbol>: tesmo_embed.c,
# told which.
function(_tesmo_embed_source variable output symbol)
  # The path stands in a string of the assembler's, in a string of C's.
  string(REPLACE "\\" "\\\\\\\\" path "${output}")
  string(REPLACE "\"" "\\\\\\\"" path "${path}")
  set(${variable} "/* Written by tesmo_add_assets: the bytes of ${output}, linked in as ${symbol}. */
#define TESMO_SYMBOL ${symbol}
#define TESMO_FILE \"${path}\"
#include \"${_TESMO_EMBED_SOURCE}\"
" PARENT_SCOPE)
endfunction()

# _tesmo_write_if_changed(<file> <text>): a generated source, rewritten only
# when its text changes, so that a configure compiles nothing again for it.
function(_tesmo_write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()
