# Installs the build tree into a prefix of its own and runs the plain case
# of cases.cmake on the installed program.
#
#   cmake -DTREE=<build tree> -DCONFIG=<config> -DSCRATCH=<directory>
#         -DPROGRAM=<path below the prefix> [-DEMULATOR=<command>]
#         [-DNEWLINE=<hex>] -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${TREE}" --config "${CONFIG}"
    --prefix "${SCRATCH}/prefix"
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed: ${status}\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -DCASE=plain "-DPROGRAM=${SCRATCH}/prefix/${PROGRAM}"
    "-DSCRATCH=${SCRATCH}/install" "-DEMULATOR=${EMULATOR}" "-DNEWLINE=${NEWLINE}"
    -P "${CMAKE_CURRENT_LIST_DIR}/run_case.cmake"
  RESULT_VARIABLE status)
# The plain case's own report, above, shows the whole difference.
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program fails its plain case")
endif()
