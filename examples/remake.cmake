# Writes the sample inputs and converts them, leaving beside them the expected
# outputs and the expected console text, and draws the sample screen with its
# characters and palette as the README's picture. Run by the build target
# `samples`:
#   cmake -DMAKE_SAMPLES=<generator> -DTESMO=<tesmo> -DEXAMPLES_DIR=<examples/>
#         -DPICTURE=<docs/sample.scn.png> -DSCRATCH_DIR=<a build folder> -P remake.cmake
cmake_minimum_required(VERSION 3.25)

foreach(variable MAKE_SAMPLES TESMO EXAMPLES_DIR PICTURE SCRATCH_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "remake.cmake: ${variable} is not set")
  endif()
endforeach()

set(inputs sample.qcg sample.qcl sample.qsc sample.qce)
set(outputs sample.chr sample.pal sample.scn sample.anm)

# Start clean, so that an output the tool no longer writes cannot linger.
foreach(name IN LISTS inputs outputs ITEMS expected-console.txt)
  file(REMOVE "${EXAMPLES_DIR}/${name}")
endforeach()

execute_process(COMMAND "${MAKE_SAMPLES}" "${EXAMPLES_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample generator failed: ${status}")
endif()

# The console text is kept as the raw bytes the tool prints (code page 932).
execute_process(COMMAND "${TESMO}" ${inputs}
  WORKING_DIRECTORY "${EXAMPLES_DIR}"
  OUTPUT_FILE "${EXAMPLES_DIR}/expected-console.txt"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tesmo ended with status ${status}")
endif()

foreach(name IN LISTS outputs)
  if(NOT EXISTS "${EXAMPLES_DIR}/${name}")
    message(FATAL_ERROR "tesmo did not write ${name}: see ${EXAMPLES_DIR}/expected-console.txt")
  endif()
endforeach()

# The screen's preview is drawn in the scratch folder, so that no second
# sample.scn lands beside the picture.
file(REMOVE_RECURSE "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${SCRATCH_DIR}")
execute_process(COMMAND "${TESMO}" -q --preview --characters sample.qcg --palette sample.qcl -d "${SCRATCH_DIR}" sample.qsc
  WORKING_DIRECTORY "${EXAMPLES_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tesmo ended with status ${status} drawing the sample screen")
endif()
file(COPY_FILE "${SCRATCH_DIR}/sample.scn.png" "${PICTURE}")
message(STATUS "Remade the samples, their outputs and expected-console.txt in ${EXAMPLES_DIR}, and ${PICTURE}")
