# tesmo_add_assets(): converts art with tesmo as part of a CMake build.
#
#   tesmo_add_assets(<target> FILES <input>...
#                    [OUTPUT_DIRECTORY <dir>] [OUTPUTS <variable>] [EXCLUDE_FROM_ALL])
#
# Makes the target <target>, which depends on the output of every input, each
# converted into <dir> (default: the current binary folder; a relative <dir> is
# taken from there) under the name tesmo gives it: hero.v2.qcg -> hero.chr,
# boss.v2.qce -> boss.v2.anm. Relative inputs are taken from the current source
# folder. OUTPUTS sets <variable> to the list of output paths. The target is
# part of the default build unless EXCLUDE_FROM_ALL is given.
#
# Each input is one custom command that runs `tesmo -q -o <output> <input>`,
# remade when its input or tesmo changes, or when the output is missing. When
# tesmo fails (exit status not 0), its line "tesmo: <input>: <reason>" is in
# the build's log, the step fails and the output is removed: an earlier one,
# or the shortened .anm that tesmo keeps for a cell file with a missing block.
#
# Needs the executable target tesmo::tesmo: find_package(tesmo) gives the
# installed one, and tesmo's own build the one it builds (add_subdirectory or
# FetchContent).
include_guard(GLOBAL)

# tesmo_output_name(<variable> <input>): sets <variable> to the file name that
# tesmo gives the output of <input>, or to "" when tesmo converts no such file.
# Mirrors tesmo's rule: the converter is the first of .qsc, .qcg, .qcl, .qce
# found anywhere in the file name, and the name is cut at its first "." (for a
# cell file at its first ".qce") and given the output's extension.
function(tesmo_output_name variable input)
  cmake_path(SET path "${input}")
  cmake_path(GET path FILENAME name)
  set(result "")
  foreach(kind IN ITEMS "qsc;scn" "qcg;chr" "qcl;pal" "qce;anm")
    list(GET kind 0 from)
    list(GET kind 1 to)
    string(FIND "${name}" ".${from}" at)
    if(at EQUAL -1)
      continue()
    endif()
    if(NOT from STREQUAL "qce")
      string(FIND "${name}" "." at)
    endif()
    string(SUBSTRING "${name}" 0 ${at} stem)
    set(result "${stem}.${to}")
    break()
  endforeach()
  set(${variable} "${result}" PARENT_SCOPE)
endfunction()

function(tesmo_add_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "OUTPUT_DIRECTORY;OUTPUTS" "FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tesmo_add_assets: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_FILES)
    message(FATAL_ERROR "tesmo_add_assets(${target}): no FILES given")
  endif()

  if(NOT TARGET tesmo::tesmo)
    message(FATAL_ERROR "tesmo_add_assets(${target}): there is no tesmo::tesmo target; "
      "use find_package(tesmo) or add tesmo's source tree to the build first")
  endif()

  set(directory "${CMAKE_CURRENT_BINARY_DIR}")
  if(DEFINED arg_OUTPUT_DIRECTORY)
    cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      NORMALIZE OUTPUT_VARIABLE directory)
  endif()
  # tesmo writes into an existing folder only. Ninja makes the folders of
  # its outputs, the Makefile generators do not: made here, once.
  file(MAKE_DIRECTORY "${directory}")
  set(failed "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tesmo_failed.cmake")

  set(outputs "")
  get_property(taken GLOBAL PROPERTY TESMO_ASSET_OUTPUTS)
  foreach(input IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE source)
    tesmo_output_name(name "${source}")
    if(name STREQUAL "")
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${input} is no kind of file that tesmo "
        "converts (its name holds none of .qsc, .qcg, .qcl, .qce)")
    endif()
    set(output "${directory}/${name}")
    # Two inputs cut to the same name (hero.qcg, hero.v2.qcg) would overwrite each other.
    if(output IN_LIST taken)
      message(FATAL_ERROR "tesmo_add_assets(${target}): ${input} would be converted to ${output}, "
        "which another input already gives; convert one of them into another OUTPUT_DIRECTORY")
    endif()
    list(APPEND taken "${output}")
    list(APPEND outputs "${output}")

    # tesmo alone when it succeeds. "||" is handed to the shell as it is, and
    # the script runs only after a failure: it removes the output and fails.
    # Both paths are absolute, so neither is taken for an option.
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "$<TARGET_FILE:tesmo::tesmo>" -q -o "${output}" "${source}"
              || "${CMAKE_COMMAND}" "-DOUTPUT=${output}" -P "${failed}"
      DEPENDS "${source}" tesmo::tesmo
      COMMENT "Converting ${input} with tesmo"
      VERBATIM)
  endforeach()
  set_property(GLOBAL PROPERTY TESMO_ASSET_OUTPUTS "${taken}")

  set(all ALL)
  if(arg_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  add_custom_target(${target} ${all} DEPENDS ${outputs})
  if(DEFINED arg_OUTPUTS)
    set(${arg_OUTPUTS} "${outputs}" PARENT_SCOPE)
  endif()
endfunction()
