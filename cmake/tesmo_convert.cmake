# Converts one input for tesmo_add_assets(), at build time:
#   cmake -DTESMO=<tesmo> -DINPUT=<input> -DOUTPUT=<output> -DSTAGE=<scratch folder> -P tesmo_convert.cmake
# tesmo writes beside its input, so a copy of the input is converted in STAGE
# and the output moved to OUTPUT. tesmo always exits with 0: the conversion is
# whole only when standard error is empty, the completion line was printed and
# the output exists. Otherwise this fails with tesmo's messages and leaves no
# OUTPUT, not even one from an earlier build.
cmake_minimum_required(VERSION 3.25)

foreach(variable IN ITEMS TESMO INPUT OUTPUT STAGE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "tesmo_convert: ${variable} is not set")
  endif()
endforeach()

file(REMOVE "${OUTPUT}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")

cmake_path(GET INPUT FILENAME input_name)
cmake_path(GET OUTPUT FILENAME output_name)
cmake_path(GET OUTPUT EXTENSION LAST_ONLY output_extension)
# The completion line names both kinds in plain ASCII, as in "qcg -> chr".
set(kinds ".chr" "qcg -> chr" ".pal" "qcl -> pal" ".scn" "qsc -> scn" ".anm" "qce -> anm")
list(FIND kinds "${output_extension}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "tesmo_convert: ${OUTPUT} is no kind of file that tesmo writes")
endif()
math(EXPR at "${at} + 1")
list(GET kinds ${at} completion)

file(COPY_FILE "${INPUT}" "${STAGE}/${input_name}" RESULT copied)
set(problem "")
if(NOT copied EQUAL 0)
  set(problem "cannot copy it into ${STAGE}: ${copied}")
else()
  # "./" so that a name beginning with "-" is not taken for a switch.
  execute_process(COMMAND "${TESMO}" "./${input_name}"
    WORKING_DIRECTORY "${STAGE}"
    OUTPUT_FILE "${STAGE}/console.txt" ERROR_VARIABLE errors RESULT_VARIABLE status)
  file(READ "${STAGE}/console.txt" console)
  if(NOT status EQUAL 0)
    set(problem "tesmo failed: ${status}")
  elseif(NOT errors STREQUAL "")
    set(problem "tesmo wrote to standard error")
  else()
    string(FIND "${console}" "${completion}" completed)
    if(completed EQUAL -1)
      set(problem "tesmo did not print \"${completion}\"")
    elseif(NOT EXISTS "${STAGE}/${output_name}")
      file(GLOB written RELATIVE "${STAGE}" "${STAGE}/*")
      list(REMOVE_ITEM written "${input_name}" console.txt)
      set(problem "tesmo wrote no ${output_name}, only [${written}]")
    endif()
  endif()
endif()

if(problem STREQUAL "")
  cmake_path(GET OUTPUT PARENT_PATH output_directory)
  file(MAKE_DIRECTORY "${output_directory}")
  file(RENAME "${STAGE}/${output_name}" "${OUTPUT}" RESULT moved)
  if(NOT moved EQUAL 0)
    # Another file system: copy beside the output, then rename it into place.
    file(COPY_FILE "${STAGE}/${output_name}" "${OUTPUT}.tesmo-part" RESULT moved)
    if(moved EQUAL 0)
      file(RENAME "${OUTPUT}.tesmo-part" "${OUTPUT}" RESULT moved)
    endif()
    if(NOT moved EQUAL 0)
      file(REMOVE "${OUTPUT}.tesmo-part" "${OUTPUT}")
      set(problem "cannot move the output to ${OUTPUT}: ${moved}")
    endif()
  endif()
endif()

if(problem STREQUAL "")
  file(REMOVE_RECURSE "${STAGE}")
  return()
endif()

# tesmo's console is code page 932; shown as UTF-8 where iconv can convert it.
set(shown "${console}")
find_program(ICONV iconv)
if(ICONV AND EXISTS "${STAGE}/console.txt")
  execute_process(COMMAND "${ICONV}" -f CP932 -t UTF-8 INPUT_FILE "${STAGE}/console.txt"
    OUTPUT_VARIABLE converted RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    set(shown "${converted}")
  endif()
endif()
if(NOT shown MATCHES "\n$")
  string(APPEND shown "\n")  # some messages end without a line break
endif()
file(REMOVE_RECURSE "${STAGE}")
# NOTICE shows the messages as they are; FATAL_ERROR would re-wrap them.
message(NOTICE "tesmo_add_assets: ${INPUT}: not converted: ${problem}\n"
  "No ${OUTPUT} is left. tesmo's messages:\n${shown}${errors}")
message(FATAL_ERROR "tesmo_add_assets: ${INPUT} was not converted")
