# Run by a tesmo_add_assets() step after tesmo failed on its input, and so
# after tesmo's line "tesmo: <input>: <reason>":
#   cmake -DOUTPUT=<output> -P tesmo_failed.cmake
# Removes the output, so that neither an earlier one nor the shortened .anm of
# a cell file with a missing block is left for the next build to take as done,
# and fails the step.
cmake_minimum_required(VERSION 3.25)
file(REMOVE "${OUTPUT}")
message(FATAL_ERROR "tesmo_add_assets: not converted; no ${OUTPUT} is left")
