# CPack's project config file, read before CPack stages the install: takes
# the package folder for this run alone, removes what an earlier run left
# under this run's names, packs a release's tree only once it is built and
# every one of its tests has passed in this run, and sets the entries' time.

# The source is released as debian/'s source package; package_source would
# pack it with CPack's own generators, which write the disk's order and the
# builder's user into it.
if(CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR "No source archive from package_source: the source is released as "
    "Debian's source package (dpkg-buildpackage -S), or exported with git archive")
endif()
if(CPACK_SUM_AND_ID_MISSING)
  message(FATAL_ERROR "No archive: configure did not find ${CPACK_SUM_AND_ID_MISSING}")
endif()

# Two runs into one folder would share CPack's staging folder and the files'
# names: the second waits until the first has ended.
set(lock "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/cpack.lock")
file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages")
file(LOCK "${lock}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE busy)
if(busy)
  message(STATUS "Another cpack packs into ${CPACK_PACKAGE_DIRECTORY}: waiting for it")
  file(LOCK "${lock}" GUARD PROCESS TIMEOUT 3600 RESULT_VARIABLE busy)
  if(busy)
    message(FATAL_ERROR "Another cpack has packed into ${CPACK_PACKAGE_DIRECTORY} for an hour: "
      "${busy}")
  endif()
endif()

# A failed or interrupted run leaves nothing under the archive's, the
# checksum's or the record's name, and so none of an earlier run's.
set(archive "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
file(REMOVE "${archive}" "${archive}.sha256" "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.json")

# llvm-strip 14 reads a '%' in a file's path as a placeholder for the name
# of its temporary file, and strips nothing; CPack's install goes on.
if(CPACK_STRIP_FILES AND CPACK_SUM_AND_ID_STRIP MATCHES "llvm-strip[^/]*$"
    AND CPACK_PACKAGE_DIRECTORY MATCHES "%")
  message(FATAL_ERROR "llvm-strip cannot strip the program in ${CPACK_PACKAGE_DIRECTORY}, "
    "whose path holds '%': pack into a folder whose path holds none (cpack -B <folder>)")
endif()

# Entry times: SOURCE_DATE_EPOCH where the caller sets it, as
# dpkg-buildpackage does, else the time of debian/changelog's top entry.
# A .zip's DOS time starts in 1980, and its UT field, 32 bits unsigned, ends
# in 2106; tar's run to the end of the year 9999. The strip that the staging
# runs writes the time into a PE header.
if(CPACK_SUM_AND_ID_ARCHIVE STREQUAL "zip")
  set(first 315532800)
  set(last 4294967295)
else()
  set(first 0)
  set(last 253402300799)
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_SUM_AND_ID_RELEASE_EPOCH})
endif()
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$" OR "$ENV{SOURCE_DATE_EPOCH}" LESS first
    OR "$ENV{SOURCE_DATE_EPOCH}" GREATER last)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH} is not a time in seconds "
    "since 1970 that a .${CPACK_SUM_AND_ID_ARCHIVE} holds, a decimal integer from ${first} to "
    "${last}: set it so, or unset it for debian/changelog's date")
endif()
message(STATUS "Archive entry times: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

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
  # CMake 3.25's workflow takes a test step that Ctrl-C ended for passed,
  # and goes on to this one (.ci/check_release_gate.sh shows it). Its ctest
  # writes its log as LastTest.log.tmp, and from the first test's end its
  # checkpoint, until the run ends: a run that was stopped leaves them.
  foreach(left IN ITEMS LastTest.log.tmp CTestCheckpoint.txt)
    set(left "${CPACK_SUM_AND_ID_TEST_TREE}/Testing/Temporary/${left}")
    if(EXISTS "${left}")
      message(FATAL_ERROR "No archive: a test run of ${CPACK_SUM_AND_ID_TEST_TREE} was stopped "
        "before its end, or runs now (${left}); let one end, then pack again")
    endif()
  endforeach()
  # ctest reads these at the tree's top, and they can leave tests out of any
  # run; this project writes none.
  foreach(custom IN ITEMS CTestCustom.cmake CTestCustom.ctest)
    set(custom "${CPACK_SUM_AND_ID_TEST_TREE}/${custom}")
    if(EXISTS "${custom}")
      message(FATAL_ERROR "No archive: ${custom} changes what ctest runs, and a release's "
        "tree runs every one of its own tests: remove it, then pack again")
    endif()
  endforeach()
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
