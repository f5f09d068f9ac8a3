# CPack's project config file, read before CPack stages the install: removes
# what an earlier run left under this run's names, sets the entries' time,
# and packs a release's tree only once it is built and every one of its
# tests has passed in this run.

if(CPACK_SUM_AND_ID_MISSING)
  message(FATAL_ERROR "No archive: configure did not find ${CPACK_SUM_AND_ID_MISSING}")
endif()
set(archive "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
file(REMOVE "${archive}" "${archive}.sha256")

# SOURCE_DATE_EPOCH where the caller sets it, as dpkg-buildpackage does,
# else the time of debian/changelog's top entry. GNU tar takes any other
# value with a warning, and packs all the same.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_SUM_AND_ID_RELEASE_EPOCH})
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} is not a time in seconds "
    "since 1970: set it so, or unset it for debian/changelog's date")
endif()
message(STATUS "Archive entry times: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

# The gate: a release's tree is built, then every test of it runs and must
# pass; however ctest ran before, nothing else packs it.
if(CPACK_SUM_AND_ID_TEST_TREE)
  set(tree "${CPACK_SUM_AND_ID_TEST_TREE}")
  # CMake 3.25's workflow takes a test step that Ctrl-C ended for passed,
  # and goes on to this one; that ctest leaves its log as LastTest.log.tmp,
  # or its checkpoint, behind.
  foreach(left IN ITEMS LastTest.log.tmp CTestCheckpoint.txt)
    if(EXISTS "${tree}/Testing/Temporary/${left}")
      message(FATAL_ERROR "No archive: a test run of ${tree} was stopped before its end, "
        "or runs now (${tree}/Testing/Temporary/${left}); let one end, then pack again")
    endif()
  endforeach()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  message(STATUS "A release is packed once its tree is built and passes every test")
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}" --config Release
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${tree}" -C Release
        --no-tests=error --output-on-failure -j ${jobs}
      RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "No archive: the release's tree did not build, or not all of its "
      "tests passed (${status}); a release's tree is configured with its tests")
  endif()
endif()
