# Included by CPack before it stages the install and writes the archive: sets
# what of the surroundings would otherwise go into the archive, so that the
# same tree gives the same bytes anywhere. The strip that the staging runs
# writes SOURCE_DATE_EPOCH into a PE header as its time.

# Entry times: the caller's SOURCE_DATE_EPOCH, else the time of the last
# commit, else, outside a git checkout (a tarball of a tag, whose files keep
# the commit's time), the newest modification time of the sources.
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -c safe.directory=* -C "${source}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    file(GLOB sources LIST_DIRECTORIES false "${source}/*" "${source}/cmake/*" "${source}/tests/*")
    set(newest 0)
    foreach(file IN LISTS sources)
      file(TIMESTAMP "${file}" time "%s" UTC)
      if(time GREATER newest)
        set(newest ${time})
      endif()
    endforeach()
    set(ENV{SOURCE_DATE_EPOCH} ${newest})
  endif()
endif()
message(STATUS "Archive entry times: SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

# ZIP entries carry local times: make them UTC. bsdtar marks the program's
# UTF-8 name as such in a ZIP in a UTF-8 locale only.
set(ENV{TZ} UTC)
include(${CMAKE_CURRENT_LIST_DIR}/utf8_locale.cmake)
set(ENV{LC_ALL} ${utf8_locale})

# A release's tree whose tests have not all passed since its last build is
# not packed (tests/test_run.cmake); the archive's own test packs it in the
# run, and unsets CPACK_SUM_AND_ID_TESTS_PASSED.
if(CPACK_SUM_AND_ID_TESTS_PASSED AND NOT EXISTS "${CPACK_SUM_AND_ID_TESTS_PASSED}")
  message(FATAL_ERROR "The tests of this release's tree have not all passed since its last "
    "build, or their run was stopped: run them (ctest), then pack it")
endif()
