# Makes Wine's prefix for the tests if it is not there yet. Build trees share
# it, and may test at the same time, so it appears whole or not at all: it is
# made beside its place under a lock, left once Wine's server has ended and
# written the registry, and then renamed into place.
#
#   cmake -DEMULATOR=<env ... WINEPREFIX=<prefix> ... wine> -DPREFIX=<prefix>
#         -DWINESERVER=<wineserver> -P make_wine_prefix.cmake

cmake_minimum_required(VERSION 3.25)

if(IS_DIRECTORY "${PREFIX}")
  return()
endif()
cmake_path(GET PREFIX PARENT_PATH parent)
file(MAKE_DIRECTORY "${parent}")
file(LOCK "${PREFIX}.lock" TIMEOUT 600)
if(IS_DIRECTORY "${PREFIX}")
  return() # another run made it while this one waited
endif()

# What a run that was stopped half way left behind.
set(new "${PREFIX}.new")
if(EXISTS "${new}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${new}" "${WINESERVER}" -k
    OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE_RECURSE "${new}")
endif()

list(TRANSFORM EMULATOR REPLACE "^WINEPREFIX=.*" "WINEPREFIX=${new}")
execute_process(COMMAND ${EMULATOR} wineboot --init
  OUTPUT_FILE "${PREFIX}.log" ERROR_FILE "${PREFIX}.log" RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${new}" "${WINESERVER}" -w
    RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0 OR NOT EXISTS "${new}/system.reg")
  message(FATAL_ERROR "Wine could not make its prefix in ${new} (${status}); see ${PREFIX}.log")
endif()
file(RENAME "${new}" "${PREFIX}")
file(REMOVE "${PREFIX}.log")
message(STATUS "Made Wine's prefix ${PREFIX}")
