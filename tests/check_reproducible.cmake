# Builds the program twice in RelWithDebInfo, from two copies of the source at
# paths of different lengths into two build trees, at two different times, and
# compares the two executables byte for byte.
#
#   cmake -DSOURCE=<source tree> -DWORK=<scratch directory>
#         -DGENERATOR=<generator> -DCXX=<compiler> [-DTOOLCHAIN=<file>]
#         -DPROGRAM=<executable's path below the install prefix>
#         -P check_reproducible.cmake

cmake_minimum_required(VERSION 3.25)

set(config RelWithDebInfo)
set(options -DCMAKE_BUILD_TYPE=${config} -DCMAKE_CXX_COMPILER=${CXX}
  -DBUILD_TESTING=OFF)
if(TOOLCHAIN)
  list(APPEND options --toolchain "${TOOLCHAIN}")
endif()

# A build without its tests reads the top-level files and cmake/.
file(GLOB files LIST_DIRECTORIES false "${SOURCE}/*")

file(REMOVE_RECURSE "${WORK}")
set(programs "")
foreach(tree one second-tree)
  if(programs)
    # A link time in whole seconds would otherwise match by chance.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
  endif()
  set(source "${WORK}/${tree}/source")
  set(build "${WORK}/${tree}/build")
  set(prefix "${WORK}/${tree}/install")
  file(COPY ${files} "${SOURCE}/cmake" DESTINATION "${source}")
  execute_process(
    COMMAND "${CMAKE_CTEST_COMMAND}"
      --build-and-test "${source}" "${build}"
      --build-generator "${GENERATOR}"
      --build-config ${config}
      --build-options ${options}
      --test-command "${CMAKE_COMMAND}" --install "${build}" --config ${config} --prefix "${prefix}"
    OUTPUT_FILE "${WORK}/${tree}/log"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ "${WORK}/${tree}/log" log)
    message(FATAL_ERROR "the build in ${tree} failed: ${status}\n${log}")
  endif()
  list(APPEND programs "${prefix}/${PROGRAM}")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files ${programs}
  RESULT_VARIABLE differs)
if(differs)
  foreach(program IN LISTS programs)
    file(SIZE "${program}" size)
    file(SHA256 "${program}" hash)
    string(APPEND report "\n  ${size} bytes, SHA-256 ${hash}: ${program}")
  endforeach()
  message(SEND_ERROR "the executables differ:${report}")
endif()
