# Usage: cmake -DTREE=<tree> -DCONFIG=<config> -DDIRECTORY=<folder> [-DGATE=ON] -P archive.cmake
# Writes the tree's archive and its .sha256 into the folder, with the settings that
# configure wrote in the tree; with GATE, once every test of the tree passed in this run.
cmake_minimum_required(VERSION 3.25)
include(${TREE}/archive_settings.cmake)
set(archive ${DIRECTORY}/${NAME})
file(REMOVE ${archive} ${archive}.sha256)

# SOURCE_DATE_EPOCH as dpkg-buildpackage sets it, else the changelog's time;
# GNU tar packs with any other value too.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
elseif(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} is not a number of seconds")
endif()

if(GATE)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${TREE} -C ${CONFIG} --no-tests=error
    --output-on-failure -j ${jobs} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No archive: not every test of ${TREE} passed (${status})")
  endif()
endif()

# GNU tar lists the files sorted, as root's, with fixed modes and times, in an empty
# environment (no GZIP, TAR_OPTIONS or TZ of the caller's); gzip writes no name or time;
# bsdtar writes the ZIP. Both files are written beside their places, renamed once whole.
set(stage ${TREE}/archive)
set(whole ${DIRECTORY}/.${NAME}.part)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top ${NAME})
file(REMOVE_RECURSE ${stage} ${whole})
file(MAKE_DIRECTORY ${whole})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${TREE} --config ${CONFIG} --prefix ${stage}/${top}
  --strip OUTPUT_QUIET RESULT_VARIABLE status)
set(run ${ENV_COMMAND} -i LC_ALL=C.UTF-8 TZ=UTC)
set(writer ${WRITER} -n -9 OUTPUT_FILE ${whole}/${NAME})
if(NAME MATCHES "zip$")
  set(writer ${WRITER} -cf ${whole}/${NAME} --format zip @-)
endif()
if(status EQUAL 0)
  execute_process(
    COMMAND ${run} ${TAR} --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
      --mode=u=rwX,go=rX,a-st --mtime=@$ENV{SOURCE_DATE_EPOCH} -cf - ${top}
    COMMAND ${run} ${writer}
    WORKING_DIRECTORY ${stage} RESULTS_VARIABLE status)
endif()
if(status STREQUAL "0;0")
  # sha256sum, not file(WRITE), which writes an empty file on a full disk and passes.
  execute_process(COMMAND ${run} ${SHA256SUM} ${NAME} OUTPUT_FILE ${whole}/${NAME}.sha256
    WORKING_DIRECTORY ${whole} RESULT_VARIABLE status)
endif()
foreach(file IN ITEMS ${NAME}.sha256 ${NAME})
  if(status EQUAL 0)
    file(RENAME ${whole}/${file} ${DIRECTORY}/${file} RESULT status)
  endif()
endforeach()
file(REMOVE_RECURSE ${stage} ${whole})
if(NOT status EQUAL 0)
  file(REMOVE ${archive}.sha256)
  message(FATAL_ERROR "No archive: writing ${archive} or its checksum failed (${status})")
endif()
message(STATUS "Wrote ${archive} and its .sha256")
