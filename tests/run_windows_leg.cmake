# The Windows leg of a native build: configures the source with the windows
# preset, in a build tree of this process's own below WORK that keeps its
# cache from run to run, with the compiler and the Wine that the outer
# configure found, builds it, and runs its tests under Wine. Any failure
# fails the leg; only a Wine that is gone since then skips it, once the
# build has passed. The leg's tests note into NOTES, the outer test run's.
#
#   cmake -DSOURCE=<source tree> -DWORK=<folder> -DGENERATOR=<generator>
#         -DCONFIG=<config> -DMINGW_CXX=<compiler> -DWINE=<wine>
#         -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix> -DNOTES=<file>
#         -P run_windows_leg.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/own_folder.cmake)

# Flags in the environment are for the outer tree's compiler:
# dpkg-buildpackage's ELF linker options, for one, stop mingw-w64's linker.
foreach(variable IN ITEMS CFLAGS CPPFLAGS CXXFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()

own_folder(tree "${WORK}")
set(configure "${CMAKE_COMMAND}" -S "${SOURCE}" --preset windows -B "${tree}" -G "${GENERATOR}"
  -DCMAKE_BUILD_TYPE=${CONFIG} "-DCMAKE_CXX_COMPILER=${MINGW_CXX}" "-DWINE=${WINE}"
  "-DWINESERVER=${WINESERVER}" "-DWINEPREFIX=${WINEPREFIX}" "-DSUM_AND_ID_TEST_RUN_NOTES=${NOTES}")
set(build "${CMAKE_COMMAND}" --build "${tree}" --config ${CONFIG})
foreach(step IN ITEMS configure build)
  execute_process(COMMAND ${${step}} OUTPUT_FILE "${tree}/${step}.log" ERROR_FILE "${tree}/${step}.log"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ "${tree}/${step}.log" log)
    message(FATAL_ERROR "The Windows leg's ${step} failed (${status}):\n${log}")
  endif()
endforeach()

if(NOT EXISTS "${WINE}" OR NOT EXISTS "${WINESERVER}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DNAME=windows -DNOTES=${NOTES}
    "-DREASON=nothing here runs Windows programs: Wine, which configure found as ${WINE}, is gone"
    -P "${CMAKE_CURRENT_LIST_DIR}/skip.cmake")
  return()
endif()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${tree}" -C ${CONFIG}
    --output-on-failure --no-tests=error -j ${jobs}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The Windows leg's tests failed (${status}); its tree: ${tree}")
endif()
