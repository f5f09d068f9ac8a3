# Builds the program in RelWithDebInfo from a copy of the source into a build
# tree of its own, below WORK/TREE, and installs it there; or, given TREES,
# compares the executables of those trees byte for byte.
# The two trees lie at paths of different lengths and are built side by side
# at different times: "second-tree" starts a second later (LATER) and gives
# the tools that take the time from SOURCE_DATE_EPOCH a day earlier, while
# "one" gives them none, so that they take the clock's.
#
#   cmake -DWORK=<scratch directory> -DPROGRAM=<path below the install prefix>
#         -DLOCKS=<folder of locks> [-DTREES=one;second-tree]
#         [-DTREE=<one|second-tree> [-DLATER=ON] -DSOURCE=<source tree>
#          -DGENERATOR=<generator> -DCXX=<compiler> [-DTOOLCHAIN=<file>]
#          [-DCXX_FLAGS=<flags>] [-DLINKER_FLAGS=<flags>] [-DCHECKS=<name=value;...>]]
#         -P check_reproducible.cmake
#
# CXX_FLAGS and LINKER_FLAGS are the calling tree's, and CHECKS the results of
# the compiler checks that it made with the same compiler, so that the builds
# need not make them again. Each tree is another test run's to build while
# that run holds its lock in LOCKS.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sharing.cmake)

set(config RelWithDebInfo)
if(DEFINED TREES)
  list(TRANSFORM TREES PREPEND reproducible- OUTPUT_VARIABLE locks)
  take_locks("${LOCKS}" ${locks})
  set(programs "")
  foreach(tree IN LISTS TREES)
    list(APPEND programs "${WORK}/${tree}/install/${PROGRAM}")
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files ${programs}
    RESULT_VARIABLE differs)
  if(differs)
    foreach(program IN LISTS programs)
      file(SIZE "${program}" size)
      file(SHA256 "${program}" hash)
      string(APPEND report "\n  ${size} bytes, SHA-256 ${hash}: ${program}")
    endforeach()
    message(FATAL_ERROR "the executables differ:${report}")
  endif()
  return()
endif()

take_locks("${LOCKS}" reproducible-${TREE})
unset(ENV{SOURCE_DATE_EPOCH})
if(LATER)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
  string(TIMESTAMP now "%s" UTC)
  math(EXPR yesterday "${now} - 86400")
  set(ENV{SOURCE_DATE_EPOCH} ${yesterday})
endif()

set(options -DCMAKE_BUILD_TYPE=${config} -DCMAKE_CXX_COMPILER=${CXX}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  -DBUILD_TESTING=OFF)
if(TOOLCHAIN)
  list(APPEND options --toolchain "${TOOLCHAIN}")
endif()
foreach(check IN LISTS CHECKS)
  list(APPEND options "-D${check}")
endforeach()

# A build without its tests reads the top-level files, cmake/ and the
# version in debian/changelog.
file(GLOB files LIST_DIRECTORIES false "${SOURCE}/*")
set(source "${WORK}/${TREE}/source")
set(build "${WORK}/${TREE}/build")
file(REMOVE_RECURSE "${WORK}/${TREE}")
file(COPY ${files} "${SOURCE}/cmake" DESTINATION "${source}")
file(COPY "${SOURCE}/debian/changelog" DESTINATION "${source}/debian")
execute_process(
  COMMAND "${CMAKE_CTEST_COMMAND}"
    --build-and-test "${source}" "${build}"
    --build-generator "${GENERATOR}"
    --build-config ${config}
    --build-options ${options}
    --test-command "${CMAKE_COMMAND}" --install "${build}" --config ${config}
      --prefix "${WORK}/${TREE}/install"
  OUTPUT_FILE "${WORK}/${TREE}/log"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ "${WORK}/${TREE}/log" log)
  message(FATAL_ERROR "the build in ${TREE} failed: ${status}\n${log}")
endif()
