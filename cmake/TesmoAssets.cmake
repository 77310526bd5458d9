# tesmo_add_assets(): converts art with tesmo as part of a CMake build.
#
#   tesmo_add_assets(<target> FILES <input>...
#                    [OUTPUT_DIRECTORY <dir>] [OUTPUTS <variable>] [EXCLUDE_FROM_ALL]
#                    [HEADERS] [EMBED] [SYMBOL_PREFIX <prefix>]
#                    [COMPRESS <method> | COMPRESS <kind>=<method>...] [MAX_CALLS <n>]
#                    [SCREENBLOCKS] [ALL_SLOTS])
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
# before the header's name (lvl1_hero.chr.h), so that one program can link
# two targets that each hold a hero.qcg. A prefix that would begin the names
# with "__", or with "_" and a capital, is refused: those are the compiler's.
#
# COMPRESS packs each output's data as a stream that tesmo::unpack unpacks
# (tesmo --compress), by one method for every kind (COMPRESS lz77), or by
# kind, each named by its output's extension (COMPRESS chr=lz77 scn=lz77; a
# kind not named is not packed). A method is auto (the shortest for the
# BIOS), none, tpack (tesmo's own, which only tesmo::unpack's decoder
# unpacks), or 1 to 3 of rle, lz77, huffman4 and huffman8 joined by "+" in
# packing order (rle+lz77), in any case: the methods of tesmo's own list,
# methods.def. MAX_CALLS 1, 2 or 3 lets auto choose among chains of up to
# that many methods (tesmo --max-calls). SCREENBLOCKS writes text screens in
# blocks of 32 x 32 entries (tesmo --screenblocks); ALL_SLOTS writes all 16
# slots of each palette (tesmo --all-slots). Each option reaches the outputs
# it changes only (a kind's COMPRESS its kind, SCREENBLOCKS the screens,
# ALL_SLOTS the palettes), so that changing it converts those again and
# nothing else.
#
# Two inputs whose outputs would be one (hero.qcg and hero.v2.qcg), or one
# target's arrays that would be one (hero.qcg and Hero.qcg, a-b.qcg and
# a_b.qcg with HEADERS), stop the configure with both names. The same input
# in two targets, converted into the same folder with the same settings (a
# viewer's and a game's), is converted by one step that serves both; into the
# same output with other settings, it stops the configure. Two targets'
# arrays of one name linked into one program fail at the link.
#
# Each input is one custom command that runs `tesmo -q -o <output> <input>`
# (with `--header <output>.h` for HEADERS), remade when its input, its
# settings or tesmo change, or when the output is missing. When tesmo fails
# (exit status not 0), its line "tesmo: <input>: <reason>" is in the build's
# log, the step fails and the output is removed: an earlier one, or the
# shortened .anm that tesmo keeps for a cell file with a missing block.
#
# Every name is handed to tesmo as it is. One that a build file or the shell
# would read as more than a name stops the configure, naming the file and the
# character: ";", "\", "|", "$(", a line break, "{" with a "}" after it,
# "[" and "]" in unequal numbers, and in an output "#", "<" or ">"; with a
# Makefile generator also ":", a tab, "*", "?" and "[".
#
# The tesmo run is TESMO_EXECUTABLE when that is set, else the executable
# target tesmo::tesmo: the installed one (find_package(tesmo)), or the one
# that tesmo's own build gives (add_subdirectory, FetchContent), which in a
# cross build is a tesmo built for the build machine.
include_guard(GLOBAL)

set(TESMO_EXECUTABLE "" CACHE FILEPATH
    "A tesmo that runs on the build machine, for tesmo_add_assets to run in place of tesmo::tesmo")

# _tesmo_list_file(<variable> <name> <folder>): one of tesmo's own lists,
# <name>.def: installed beside this file as tesmo_<name>.def, or in
# <folder> of tesmo's sources.
function(_tesmo_list_file variable name folder)
  set(list "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tesmo_${name}.def")
  if(NOT EXISTS "${list}")
    set(list "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../${folder}/${name}.def")
  endif()
  set(${variable} "${list}" PARENT_SCOPE)
endfunction()

# The kinds tesmo converts (kinds.def), read once: for each kind, in the
# order tesmo tries them, "<extension>|<cut at>|<output extension>".
function(_tesmo_read_kinds)
  _tesmo_list_file(list kinds formats)
  file(STRINGS "${list}" rows REGEX "^TESMO_KIND[(]")
  set(kinds "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^TESMO_KIND[(][a-z]+, \"([^\"|]+)\", \"([^\"|]+)\", \"[.]([a-z0-9]+)\", [A-Za-z]+[)]$")
      message(FATAL_ERROR "tesmo: ${list}: a row that is not TESMO_KIND(name, \"ext\", \"cut\", \".out\", Converter): ${row}")
    endif()
    list(APPEND kinds "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|.${CMAKE_MATCH_3}")
  endforeach()
  set_property(GLOBAL PROPERTY TESMO_KINDS "${kinds}")
endfunction()
_tesmo_read_kinds()

# The compression methods (methods.def), read once: those that join chains
# and those that stand alone, each in the list's order.
function(_tesmo_read_methods)
  _tesmo_list_file(list methods compression)
  file(STRINGS "${list}" rows REGEX "^TESMO_METHOD[(]")
  set(joining "")
  set(alone "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^TESMO_METHOD[(]([a-z0-9]+), 0x[0-9A-Fa-f]+, ([01])[)]$")
      message(FATAL_ERROR "tesmo: ${list}: a row that is not TESMO_METHOD(name, 0xNN, 0 or 1): ${row}")
    endif()
    if(CMAKE_MATCH_2 STREQUAL "1")
      list(APPEND joining "${CMAKE_MATCH_1}")
    else()
      list(APPEND alone "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY TESMO_METHODS_JOINING "${joining}")
  set_property(GLOBAL PROPERTY TESMO_METHODS_ALONE "${alone}")
endfunction()
_tesmo_read_methods()

# The source that links an output in (EMBED), beside this file once installed.
set(_TESMO_EMBED_SOURCE "${CMAKE_CURRENT_LIST_DIR}/tesmo_embed.c" CACHE INTERNAL "tesmo_add_assets' EMBED source")

# _tesmo_output_of(<name variable> <kind variable> <input>): the file name that
# tesmo gives the output of <input>, and its kind as its output's extension
# without the dot (chr); both "" when tesmo converts no such file. The first
# kind whose extension the file name holds anywhere; the name cut at the
# first place that holds the kind's cut text and given its output extension.
function(_tesmo_output_of name_variable kind_variable input)
  cmake_path(SET path "${input}")
  cmake_path(GET path FILENAME name)
  get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
  set(result "")
  set(key "")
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
    string(SUBSTRING "${output}" 1 -1 key)
    break()
  endforeach()
  set(${name_variable} "${result}" PARENT_SCOPE)
  set(${kind_variable} "${key}" PARENT_SCOPE)
endfunction()

# tesmo_output_name(<variable> <input>): sets <variable> to the file name that
# tesmo gives the output of <input>, or to "" when tesmo converts no such file.
function(tesmo_output_name variable input)
  _tesmo_output_of(name kind "${input}")
  set(${variable} "${name}" PARENT_SCOPE)
endfunction()

# The kinds as tesmo.mk takes them, "<extension>/<cut at>/<output extension>"
# each, and the methods, "<name>/<1 if it joins chains, else 0>" each, for
# the tesmo.mk that the install writes.
function(_tesmo_make_kinds variable)
  get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
  string(REPLACE "|" "/" kinds "${kinds}")
  string(REPLACE ";" " " kinds "${kinds}")
  set(${variable} "${kinds}" PARENT_SCOPE)
endfunction()
function(_tesmo_make_methods variable)
  get_property(joining GLOBAL PROPERTY TESMO_METHODS_JOINING)
  get_property(alone GLOBAL PROPERTY TESMO_METHODS_ALONE)
  list(TRANSFORM joining APPEND "/1")
  list(TRANSFORM alone APPEND "/0")
  list(JOIN alone " " text)
  list(JOIN joining " " more)
  string(STRIP "${text} ${more}" text)
  set(${variable} "${text}" PARENT_SCOPE)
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

# _tesmo_method(<variable> <target> <what> <method>): <method> in lower case,
# or the configure stops naming <what>: auto, a method that stands alone, or 1
# to 3 that join chains, joined by "+". Every pattern is anchored.
function(_tesmo_method variable target what method)
  string(TOLOWER "${method}" method)
  get_property(joining GLOBAL PROPERTY TESMO_METHODS_JOINING)
  get_property(alone GLOBAL PROPERTY TESMO_METHODS_ALONE)
  set(whole auto ${alone})
  list(JOIN whole "|" whole)
  list(JOIN joining "|" one)
  if(NOT method MATCHES "^(${whole})$" AND NOT method MATCHES "^(${one})([+](${one}))?([+](${one}))?$")
    list(JOIN alone ", " alone)
    list(GET joining 0 first)
    list(GET joining 1 second)
    list(JOIN joining ", " joining)
    message(FATAL_ERROR "tesmo_add_assets(${target}): ${what} is no method: use auto, ${alone}, or 1 to 3 of "
      "${joining} joined by \"+\" (${first}+${second})")
  endif()
  set(${variable} "${method}" PARENT_SCOPE)
endfunction()

# _tesmo_compression(<target> <COMPRESS value>...): sets method_<kind> in the
# caller for every kind (chr, pal, ...): its method in lower case, or "" for
# none given. One value is a method for every kind; <kind>=<method> pairs
# name kinds one by one.
function(_tesmo_compression target)
  get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
  list(TRANSFORM kinds REPLACE "^.*[|][.]" "")
  foreach(kind IN LISTS kinds)
    set(method_${kind} "")
  endforeach()
  set(every "")
  set(pairs "")
  foreach(value IN LISTS ARGN)
    if(value MATCHES "^([^=]*)=(.*)$")
      string(TOLOWER "${CMAKE_MATCH_1}" kind)
      set(method "${CMAKE_MATCH_2}")
      if(NOT kind IN_LIST kinds)
        list(JOIN kinds ", " named)
        message(FATAL_ERROR "tesmo_add_assets(${target}): COMPRESS ${value} names no kind of output: "
          "name ${named} (chr=lz77), or give one method for every kind")
      endif()
      if(NOT method_${kind} STREQUAL "")
        message(FATAL_ERROR "tesmo_add_assets(${target}): COMPRESS names ${kind} twice")
      endif()
      _tesmo_method(method_${kind} ${target} "COMPRESS ${value}: ${method}" "${method}")
      list(APPEND pairs "${value}")
    elseif(NOT every STREQUAL "")
      message(FATAL_ERROR "tesmo_add_assets(${target}): COMPRESS takes one method for every kind, or "
        "<kind>=<method> pairs, not both ${every} and ${value}")
    else()
      _tesmo_method(every ${target} "COMPRESS ${value}" "${value}")
    endif()
  endforeach()
  if(NOT every STREQUAL "" AND pairs)
    message(FATAL_ERROR "tesmo_add_assets(${target}): COMPRESS takes one method for every kind, or "
      "<kind>=<method> pairs, not both ${every} and ${pairs}")
  endif()
  foreach(kind IN LISTS kinds)
    if(NOT every STREQUAL "")
      set(method_${kind} "${every}")
    endif()
    set(method_${kind} "${method_${kind}}" PARENT_SCOPE)
  endforeach()
endfunction()

# _tesmo_check_name(<target> <path> [OUTPUT]): stops the configure, naming
# <path> and the character, when <path> would not reach tesmo as it is: what
# no build file or no shell takes in a name, in every name, in an output's
# (OUTPUT), and in any name under a Makefile generator. Measured with CMake
# 3.25: VERBATIM quotes neither "[" nor "?", which "set -f" in each step keeps
# from the shell; nor "{", which bash expands and "set -f" does not stop; and
# make reads "*", "?" and "[" in a rule's names as wildcards, whatever the
# shell does.
function(_tesmo_check_name target path)
  # Most names hold nothing but these.
  if(NOT path MATCHES "[^-A-Za-z0-9_./ +=,@]")
    return()
  endif()
  # By the character's ASCII code, and why.
  set(refused
    "59|CMake reads as the end of a list item"
    "92|CMake reads as a folder separator"
    "124|Ninja and make read as a separator of dependencies"
    "10|no Ninja or make file can hold in a name"
    "13|no Ninja or make file can hold in a name")
  if(ARGN STREQUAL "OUTPUT")
    list(APPEND refused "35|add_custom_command takes in no output's name"
      "60|add_custom_command takes in no output's name" "62|add_custom_command takes in no output's name")
  endif()
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    list(APPEND refused "58|make reads as the end of a rule's targets" "9|make splits names at")
    foreach(code IN ITEMS 42 63 91)
      list(APPEND refused "${code}|make reads as a wildcard (the Ninja generator takes it)")
    endforeach()
  endif()
  set(shown "")
  # First: an unpaired bracket joins a list item to the next, whose ";" the
  # name then seems to hold.
  string(REPLACE "[" "" opened "${path}")
  string(REPLACE "]" "" closed "${path}")
  string(LENGTH "${opened}" opened)
  string(LENGTH "${closed}" closed)
  if(NOT opened EQUAL closed)
    set(shown "\"[\" and \"]\" in unequal numbers")
    set(why "CMake's lists read as joining it to the next item")
  endif()
  foreach(row IN LISTS refused)
    if(NOT shown STREQUAL "")
      break()
    endif()
    string(REGEX MATCH "^([0-9]+)[|](.*)$" row "${row}")
    string(ASCII ${CMAKE_MATCH_1} character)
    string(FIND "${path}" "${character}" at)
    if(NOT at EQUAL -1)
      set(why "${CMAKE_MATCH_2}")
      set(shown "\"${character}\"")
      if(CMAKE_MATCH_1 EQUAL 9)
        set(shown "a tab")
      elseif(CMAKE_MATCH_1 EQUAL 10)
        set(shown "a line break")
      elseif(CMAKE_MATCH_1 EQUAL 13)
        set(shown "a carriage return")
      endif()
    endif()
  endforeach()
  if(shown STREQUAL "" AND path MATCHES "[$][(]")
    set(shown "\"$(\"")
    set(why "make and Ninja read as the start of a variable")
  elseif(shown STREQUAL "" AND path MATCHES "{.*}")
    set(shown "\"{\" with a \"}\" after it")
    set(why "a shell such as bash expands into more names than one")
  endif()
  if(NOT shown STREQUAL "")
    message(FATAL_ERROR "tesmo_add_assets(${target}): ${path} holds ${shown}, which ${why}; rename it")
  endif()
endfunction()

function(tesmo_add_assets target)
  set(flags EXCLUDE_FROM_ALL HEADERS EMBED SCREENBLOCKS ALL_SLOTS)
  set(one_value OUTPUT_DIRECTORY OUTPUTS SYMBOL_PREFIX MAX_CALLS)
  set(values FILES COMPRESS)
  cmake_parse_arguments(PARSE_ARGV 1 arg "${flags}" "${one_value}" "${values}")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tesmo_add_assets: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  # An argument given no value, or an empty one (COMPRESS ${TYPO}), is a
  # mistake that cmake_parse_arguments lets pass as one not given.
  set(keyword "")
  set(given TRUE)
  set(keywords ${flags} ${one_value} ${values})
  set(with_values ${one_value} ${values})
  foreach(i RANGE 1 ${ARGC})
    set(value "")
    if(i LESS ARGC)
      set(value "${ARGV${i}}")
    endif()
    if(i EQUAL ARGC OR value IN_LIST keywords)
      if(NOT given)
        message(FATAL_ERROR "tesmo_add_assets(${target}): ${keyword} is empty; give it a value, or leave it out")
      endif()
      set(keyword "${value}")
      set(given TRUE)
      if(keyword IN_LIST with_values)
        set(given FALSE)
      endif()
    elseif(keyword IN_LIST with_values)
      if(value STREQUAL "")
        message(FATAL_ERROR "tesmo_add_assets(${target}): ${keyword} is given an empty value; give it a value, or leave it out")
      endif()
      set(given TRUE)
    endif()
  endforeach()
  if(NOT arg_FILES)
    message(FATAL_ERROR "tesmo_add_assets(${target}): no FILES given")
  endif()

  if(arg_EMBED)
    set(arg_HEADERS TRUE)
  endif()
  _tesmo_compression(${target} ${arg_COMPRESS})
  if(DEFINED arg_MAX_CALLS)
    if(NOT arg_MAX_CALLS MATCHES "^[123]$")
      message(FATAL_ERROR "tesmo_add_assets(${target}): MAX_CALLS ${arg_MAX_CALLS} is not 1, 2 or 3")
    endif()
    get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
    list(TRANSFORM kinds REPLACE "^.*[|][.]" "method_")
    set(bounded FALSE)
    foreach(kind IN LISTS kinds)
      if("${${kind}}" STREQUAL "auto")
        set(bounded TRUE)
      endif()
    endforeach()
    if(NOT bounded)
      message(FATAL_ERROR "tesmo_add_assets(${target}): MAX_CALLS bounds the chains that auto chooses among, "
        "and COMPRESS names no auto")
    endif()
  endif()
  if(DEFINED arg_SYMBOL_PREFIX)
    if(NOT arg_SYMBOL_PREFIX MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "tesmo_add_assets(${target}): SYMBOL_PREFIX \"${arg_SYMBOL_PREFIX}\" cannot begin a "
        "name of C: use letters, digits and \"_\", no digit first")
    endif()
    if(arg_SYMBOL_PREFIX MATCHES "^(__|_[A-Z])")
      message(FATAL_ERROR "tesmo_add_assets(${target}): SYMBOL_PREFIX \"${arg_SYMBOL_PREFIX}\" would begin every "
        "array's name with \"${CMAKE_MATCH_1}\", which only the compiler's own names begin with: begin it with a letter")
    endif()
    if(NOT arg_HEADERS)
      message(FATAL_ERROR "tesmo_add_assets(${target}): SYMBOL_PREFIX names arrays, which only HEADERS and EMBED declare")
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
    _tesmo_check_name(${target} "${arg_OUTPUT_DIRECTORY}")
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      NORMALIZE OUTPUT_VARIABLE directory)
  endif()

  # Every input checked and named, before any step is made: its output, the
  # arguments of its step, and whether an earlier target converts it already.
  set(outputs "")
  set(headers "")
  set(symbols "")
  set(symbol_sources "")
  set(owners "")
  set(count 0)
  foreach(input IN LISTS arg_FILES)
    _tesmo_check_name(${target} "${input}")
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE source)
    _tesmo_output_of(name kind "${source}")
    if(name STREQUAL "")
      get_property(kinds GLOBAL PROPERTY TESMO_KINDS)
      list(TRANSFORM kinds REPLACE "[|].*" "")
      list(JOIN kinds ", " extensions)
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${input} is no kind of file that tesmo "
        "converts (its name holds none of ${extensions})")
    endif()
    set(output "${directory}/${name}")
    _tesmo_check_name(${target} "${source}")
    _tesmo_check_name(${target} "${output}" OUTPUT)

    # The options this kind of output takes, and nothing else: changing
    # another kind's converts this one no more.
    set(arguments "")
    set(header "")
    if(arg_HEADERS)
      _tesmo_symbol(symbol "${name}")
      string(PREPEND symbol "${arg_SYMBOL_PREFIX}")
      # Named after its array too, so that two targets' headers of one name
      # cannot stand in for each other on an include path.
      set(header "${directory}/${arg_SYMBOL_PREFIX}${name}.h")
      list(APPEND arguments --header "${header}")
      if(DEFINED arg_SYMBOL_PREFIX)
        list(APPEND arguments --symbol "${symbol}")
      endif()
    endif()
    if(NOT method_${kind} STREQUAL "")
      list(APPEND arguments --compress ${method_${kind}})
      if(method_${kind} STREQUAL "auto" AND DEFINED arg_MAX_CALLS)
        list(APPEND arguments --max-calls ${arg_MAX_CALLS})
      endif()
    endif()
    if(arg_SCREENBLOCKS AND kind STREQUAL "scn")
      list(APPEND arguments --screenblocks)
    endif()
    if(arg_ALL_SLOTS AND kind STREQUAL "pal")
      list(APPEND arguments --all-slots)
    endif()

    # An output is made by one step. The same input with the same arguments
    # is that step's in another target too; anything else would overwrite
    # the other's.
    get_property(other GLOBAL PROPERTY "TESMO_ASSET_SOURCE ${output}")
    get_property(owner GLOBAL PROPERTY "TESMO_ASSET_TARGET ${output}")
    get_property(settings GLOBAL PROPERTY "TESMO_ASSET_ARGUMENTS ${output}")
    if("${other}" STREQUAL "")
      set_property(GLOBAL PROPERTY "TESMO_ASSET_SOURCE ${output}" "${source}")
      set_property(GLOBAL PROPERTY "TESMO_ASSET_TARGET ${output}" "${target}")
      set_property(GLOBAL PROPERTY "TESMO_ASSET_ARGUMENTS ${output}" "${arguments}")
      set(input_${count} "${input}")
      set(source_${count} "${source}")
      set(output_${count} "${output}")
      set(header_${count} "${header}")
      set(arguments_${count} "${arguments}")
      math(EXPR count "${count} + 1")
    elseif(NOT "${other}" STREQUAL "${source}")
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} would be converted to ${output}, "
        "which ${other} already gives; convert one of them into another OUTPUT_DIRECTORY")
    elseif("${owner}" STREQUAL "${target}")
      message(FATAL_ERROR "tesmo_add_assets(${target}): FILES names ${source} twice")
    elseif(NOT "${settings}" STREQUAL "${arguments}")
      foreach(side IN ITEMS arguments settings)
        string(REPLACE ";" " " ${side} "${${side}}")
        if("${${side}}" STREQUAL "")
          set(${side} "no options")
        endif()
      endforeach()
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} would be converted to ${output} with other "
        "settings (${arguments}) than tesmo_add_assets(${owner}) converts it with (${settings}); give the two "
        "targets the same settings, or convert one into another OUTPUT_DIRECTORY")
    else()
      list(APPEND owners ${owner})
    endif()

    if(arg_HEADERS)
      # One array name in one target: two would link as one, or not at all.
      list(FIND symbols "${symbol}" at)
      if(NOT at EQUAL -1)
        list(GET symbol_sources ${at} other)
        message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} and ${other} would both be linked in as "
          "${symbol}; rename one, or convert them in two targets")
      endif()
      if(symbol MATCHES "^(__|_[A-Z])")
        message(FATAL_ERROR "tesmo_add_assets(${target}): ${source} would be linked in as ${symbol}, which begins "
          "with \"${CMAKE_MATCH_1}\" as only the compiler's own names do: give it another SYMBOL_PREFIX")
      endif()
      list(APPEND symbols "${symbol}")
      list(APPEND symbol_sources "${source}")
      list(APPEND headers "${header}")
    endif()
    list(APPEND outputs "${output}")
  endforeach()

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

  # tesmo writes into an existing folder only. Ninja makes the folders of
  # its outputs itself; with any other generator each step makes its own, so
  # that a folder removed between builds comes back.
  file(MAKE_DIRECTORY "${directory}")
  set(make_folder "")
  if(NOT CMAKE_GENERATOR MATCHES "^Ninja")
    set(make_folder COMMAND "${CMAKE_COMMAND}" -E make_directory "${directory}")
  endif()
  # The step runs through the shell, and VERBATIM leaves "[" and "?"
  # unquoted: with pathname expansion off (the builtin "set -f") they reach
  # tesmo as they are.
  set(no_globs "")
  if(CMAKE_HOST_UNIX)
    set(no_globs set -f &&)
  endif()
  set(failed "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tesmo_failed.cmake")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(n RANGE ${last})
      # The header is a byproduct: tesmo leaves it as it was, its time
      # included, when its text is the same, and the step runs again for the
      # output alone.
      set(byproducts "")
      if(arg_HEADERS)
        set(byproducts BYPRODUCTS "${header_${n}}")
      endif()
      # tesmo alone when it succeeds. "&&" and "||" are handed to the shell
      # as they are, and the script runs only after a failure: it removes the
      # output and fails. Every path is absolute, so none is taken for an
      # option.
      add_custom_command(
        OUTPUT "${output_${n}}"
        ${byproducts}
        ${make_folder}
        COMMAND ${no_globs} "${tesmo}" -q -o "${output_${n}}" ${arguments_${n}} "${source_${n}}"
                || "${CMAKE_COMMAND}" "-DOUTPUT=${output_${n}}" -P "${failed}"
        DEPENDS "${source_${n}}" ${tesmo_depends}
        COMMENT "Converting ${input_${n}} with tesmo"
        VERBATIM)
    endforeach()
  endif()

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
    foreach(output symbol IN ZIP_LISTS outputs symbols)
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
    # Generated: in another folder's target too, which made none of them.
    set_source_files_properties(${outputs} ${headers} PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
    add_library(${target} OBJECT ${sources} ${outputs} ${headers})
    target_include_directories(${target} PUBLIC "${directory}")
    if(NOT all)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
  # A step of an earlier target's makes an output of this one: that target
  # is built first (each Makefile folder would run the step again otherwise,
  # and a folder of its own has no rule for it at all).
  if(owners)
    list(REMOVE_DUPLICATES owners)
    add_dependencies(${target} ${owners})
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
