# Builds the program twice in RelWithDebInfo, each time from a copy of the
# source into a build tree of its own, installs it and packs it, then
# compares the two executables, and the two archives, byte for byte.
# The second tree lies at a longer path, which holds a space, Hangul and the
# characters that the shell, Make and CMake give a meaning to (brackets, and
# '#' but not under Make, which refuses it; not '=', at which clang splits
# -ffile-prefix-map; nor '%' for llvm-strip, which then strips nothing), and
# is built a second after the first; it gives the tools that take the time
# from SOURCE_DATE_EPOCH a day earlier, while the first gives them none, so
# that they take the clock's. Both pack with the time of debian/changelog.
# The trees are kept, and a run rebuilds only what changed.
#
#   cmake -DWORK=<scratch directory> -DPROGRAM=<path below the install prefix>
#         -DSOURCE=<source tree> -DCOMMAND=<program's name>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DSTRIP=<strip>
#         [-DTOOLCHAIN=<file>] [-DCXX_FLAGS=<flags>] [-DLINKER_FLAGS=<flags>]
#         [-DCHECKS=<name=value;...>] [-DPACK=ON]
#         -P check_reproducible.cmake
#
# CXX_FLAGS and LINKER_FLAGS are the calling tree's, and CHECKS the results of
# the compiler checks that it made with the same compiler, so that the builds
# need not make them again; the environment's flags are not taken. PACK,
# where this host has the archive's writers, packs the trees too.

cmake_minimum_required(VERSION 3.25)
foreach(variable IN ITEMS CFLAGS CPPFLAGS CXXFLAGS LDFLAGS)
  unset(ENV{${variable}})
endforeach()

set(config RelWithDebInfo)
set(options -DCMAKE_BUILD_TYPE=${config} -DCMAKE_CXX_COMPILER=${CXX} -DSUM_AND_ID_COMMAND=${COMMAND}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  -DBUILD_TESTING=OFF)
if(TOOLCHAIN)
  list(APPEND options --toolchain "${TOOLCHAIN}")
endif()
foreach(check IN LISTS CHECKS)
  list(APPEND options "-D${check}")
endforeach()

# What a build without its tests reads: the top-level files, cmake/ and the
# version in debian/changelog.
set(copied CMakeLists.txt 31408도레미2.cpp 31408도레미2.1.in README.md LICENSE cmake)
set(second "second tree 'a&b!{c}~,*?도레미 [2]")
if(NOT GENERATOR MATCHES "Makefiles")
  string(APPEND second "#")
endif()
if(NOT STRIP MATCHES "llvm-strip[^/]*$")
  string(APPEND second " 100%")
endif()
# The trees stay from run to run: file(COPY) copies only the files that
# changed, and the builds redo only what those touch.
set(products "install/${PROGRAM}")
set(rebuilt OFF)
foreach(tree IN ITEMS one "${second}")
  set(work "${WORK}/${tree}")
  set(built "${work}/install/${PROGRAM}")
  set(before "")
  if(EXISTS "${built}")
    file(TIMESTAMP "${built}" before "%s")
  endif()
  unset(ENV{SOURCE_DATE_EPOCH})
  if(NOT tree STREQUAL "one")
    if(rebuilt)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1)
    endif()
    string(TIMESTAMP now "%s" UTC)
    math(EXPR yesterday "${now} - 86400")
    set(ENV{SOURCE_DATE_EPOCH} ${yesterday})
  endif()
  foreach(file IN LISTS copied)
    file(COPY "${SOURCE}/${file}" DESTINATION "${work}/source")
  endforeach()
  file(COPY "${SOURCE}/debian/changelog" DESTINATION "${work}/source/debian")
  execute_process(
    COMMAND "${CMAKE_CTEST_COMMAND}"
      --build-and-test "${work}/source" "${work}/build"
      --build-generator "${GENERATOR}" --build-noclean
      --build-config ${config}
      --build-options ${options}
      --test-command "${CMAKE_COMMAND}" --install "${work}/build" --config ${config}
        --prefix "${work}/install"
    OUTPUT_FILE "${work}/log"
    RESULT_VARIABLE status)
  set(log "${work}/log")
  file(TIMESTAMP "${built}" after "%s")
  if(NOT after STREQUAL before)
    set(rebuilt ON)
  endif()
  if(status EQUAL 0 AND PACK)
    unset(ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DTREE=${work}/build" -DCONFIG=${config}
        "-DDIRECTORY=${work}/packages" -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/archive.cmake"
      OUTPUT_FILE "${work}/pack.log" ERROR_FILE "${work}/pack.log" RESULT_VARIABLE status)
    set(log "${work}/pack.log")
  endif()
  if(NOT status EQUAL 0)
    file(READ "${log}" log)
    message(FATAL_ERROR "the build or the pack in ${work} failed: ${status}\n${log}")
  endif()
endforeach()
if(PACK)
  include("${work}/build/archive_settings.cmake")
  list(APPEND products "packages/${NAME}")
endif()

foreach(product IN LISTS products)
  set(files "${WORK}/one/${product}" "${WORK}/${second}/${product}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files ${files} RESULT_VARIABLE differs)
  if(differs)
    set(report "")
    foreach(file IN LISTS files)
      file(SIZE "${file}" size)
      file(SHA256 "${file}" hash)
      string(APPEND report "\n  ${size} bytes, SHA-256 ${hash}: ${file}")
    endforeach()
    message(SEND_ERROR "the builds differ:${report}")
  endif()
endforeach()
