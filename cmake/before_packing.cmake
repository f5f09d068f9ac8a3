# CPack's project config file, read before CPack stages the install: removes
# what an earlier run left under this run's names, packs a release's tree
# only once every one of its tests has passed in a run of its own, and sets
# what of the surroundings would otherwise go into the archive.

# An interrupted or failed run leaves nothing under the archive's, the
# checksum's or the record's name, and so none of an earlier run's.
set(archive "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
foreach(file IN ITEMS "${archive}" "${archive}.sha256"
    "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.json")
  file(REMOVE "${file}" "${file}.part")
endforeach()

# llvm-strip 14 reads a '%' in a file's path as a placeholder for the name
# of its temporary file, and strips nothing; CPack's install goes on.
if(CPACK_STRIP_FILES AND CPACK_SUM_AND_ID_STRIP MATCHES "llvm-strip[^/]*$"
    AND CPACK_PACKAGE_DIRECTORY MATCHES "%")
  message(FATAL_ERROR "llvm-strip cannot strip the program in ${CPACK_PACKAGE_DIRECTORY}, "
    "whose path holds '%': pack into a folder whose path holds none (cpack -B <folder>)")
endif()

# SOURCE_DATE_EPOCH, where the caller sets it, is a decimal integer that tar
# takes as a time: up to the end of the year 9999.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND (NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$"
    OR "$ENV{SOURCE_DATE_EPOCH}" GREATER 253402300799))
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} is not a time in seconds "
    "since 1970, a decimal integer up to 253402300799: set it so, or unset it for "
    "debian/changelog's date")
endif()

# The gate: a release's tree is built, in Release, then every test of it
# runs, none left out, and must pass; however ctest ran before, nothing else
# packs it. A release's tree defines no test that can be skipped: it stops
# at configure instead (tests/CMakeLists.txt).
if(CPACK_SUM_AND_ID_TEST_TREE)
  set(config "${CPACK_BUILD_CONFIG}")
  if(NOT config)
    set(config Release)
  elseif(NOT config STREQUAL "Release")
    message(FATAL_ERROR "No archive: a release is built Release, not ${config}")
  endif()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  message(STATUS "A release is packed once its tree is built and passes every test")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${CPACK_SUM_AND_ID_TEST_TREE}" --config ${config}
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${CPACK_SUM_AND_ID_TEST_TREE}"
        -C ${config} --no-tests=error --output-on-failure -j ${jobs}
      RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No archive: the release's tree did not build, or not all of its "
      "tests passed (${status}); a release's tree is configured with its tests")
  endif()
endif()

# Entry times: SOURCE_DATE_EPOCH where the caller sets it, as
# dpkg-buildpackage does, else the time of debian/changelog's top entry,
# which CMake read. The strip that the staging runs writes it into a PE
# header as its time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_SUM_AND_ID_RELEASE_EPOCH})
endif()
message(STATUS "Archive entry times: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

# ZIP entries carry local times: make them UTC. bsdtar marks the program's
# UTF-8 name as such in a ZIP in a UTF-8 locale only.
set(ENV{TZ} UTC)
include(${CMAKE_CURRENT_LIST_DIR}/utf8_locale.cmake)
set(ENV{LC_ALL} ${utf8_locale})
