# The Windows leg of a native build: configures the source with the windows
# preset, in the build tree TREE, which keeps its cache from run to run,
# with the compiler and the Wine that the outer configure found, builds it,
# and runs its tests under Wine. Any failure fails the leg, and prints what
# failed once, in one report with the outer tests'; a Wine that is gone
# since configure, once the build has passed, skips it, with the reason.
#
#   cmake -DSOURCE=<source tree> -DTREE=<build tree> -DGENERATOR=<generator>
#         -DCONFIG=<config> -DMINGW_CXX=<compiler> -DWINE=<wine>
#         -DWINESERVER=<wineserver> -P run_windows_leg.cmake

cmake_minimum_required(VERSION 3.25)

# Flags in the environment are for the outer tree's compiler:
# dpkg-buildpackage's ELF linker options, for one, stop mingw-w64's linker.
foreach(variable IN ITEMS CFLAGS CPPFLAGS CXXFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()

file(MAKE_DIRECTORY "${TREE}")
set(configure "${CMAKE_COMMAND}" -S "${SOURCE}" --preset windows -B "${TREE}" -G "${GENERATOR}"
  -DCMAKE_BUILD_TYPE=${CONFIG} "-DCMAKE_CXX_COMPILER=${MINGW_CXX}" "-DWINE=${WINE}"
  "-DWINESERVER=${WINESERVER}")
set(build "${CMAKE_COMMAND}" --build "${TREE}" --config ${CONFIG})
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(tests "${CMAKE_CTEST_COMMAND}" --test-dir "${TREE}" -C ${CONFIG} --output-on-failure
  --no-tests=error -j ${jobs})
# CMake wraps a message(FATAL_ERROR) at its spaces: the details and the
# tree's path go out as they are, before it.
foreach(step IN ITEMS configure build tests)
  if(step STREQUAL "tests" AND (NOT EXISTS "${WINE}" OR NOT EXISTS "${WINESERVER}"))
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo
      "skipped: nothing here runs Windows programs: Wine, which configure found as ${WINE}, is gone")
    return()
  endif()
  execute_process(COMMAND ${${step}} OUTPUT_FILE "${TREE}/${step}.log" ERROR_FILE "${TREE}/${step}.log"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ "${TREE}/${step}.log" log)
    if(step STREQUAL "tests")
      # What failed, without the passed tests and ctest's own summary,
      # which the outer run gives.
      string(REGEX REPLACE "\n[0-9]+% tests passed, .*" "\n" log "${log}")
      string(REGEX REPLACE "\n( *Start +[0-9]+: [^\n]*|[ 0-9]+/[0-9]+ Test +#[0-9]+: [^\n]* Passed [^\n]*)" "" log "\n${log}")
      string(REGEX REPLACE "\n\n+" "\n" log "${log}")
    endif()
    message(NOTICE "${log}\nThe Windows leg's ${step} failed, in ${TREE}")
    message(FATAL_ERROR "The Windows leg's ${step} failed: see above")
  endif()
endforeach()
