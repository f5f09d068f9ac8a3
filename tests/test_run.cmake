# Run by ctest before (BEFORE=ON) and after each test run of a tree
# (CTestCustom.cmake, which tests/CMakeLists.txt writes).
#
#   cmake [-DBEFORE=ON] [-DRERUNS=<folder>] [-DPASSED=<file>] -DTESTING=<Testing folder>
#         -P test_run.cmake
#
# RERUNS holds a mark for each test whose run Wine had ended before the
# program wrote anything, and which ran again (run_case.cmake): after the
# run, one is told; more than one fails it, since a program that fails on
# starting is a fault, not Wine's start. PASSED, in a release's tree, is
# written once every test of a run has passed, and removed before each run
# and by each build, so that CPack packs only a tree tested since its build
# (archive_environment.cmake), even when an interrupted run went on.

cmake_minimum_required(VERSION 3.25)

# ctest writes LastTestsFailed.log in a run only if a test fails, and
# keeps the last one for --rerun-failed: a run failed if it is newer than
# the mark of the run's start, PASSED.started.
set(failed "${TESTING}/Temporary/LastTestsFailed.log")
if(BEFORE)
  foreach(file IN ITEMS "${RERUNS}" "${PASSED}")
    if(file)
      file(REMOVE_RECURSE "${file}")
    endif()
  endforeach()
  if(PASSED)
    file(WRITE "${PASSED}.started" "")
  endif()
  return()
endif()

if(RERUNS)
  file(GLOB marks "${RERUNS}/*")
  set(tests "")
  foreach(mark IN LISTS marks)
    cmake_path(GET mark FILENAME test)
    list(APPEND tests ${test})
  endforeach()
  list(LENGTH tests count)
  list(JOIN tests ", " tests)
  if(count EQUAL 1)
    message(NOTICE "Wine ended the program of ${tests} before it wrote anything; it ran again and passed")
  elseif(count GREATER 1)
    message(FATAL_ERROR "Wine ended the program before it wrote anything in ${count} tests of one "
      "run: ${tests}. Once is Wine's start; more often, the program fails.")
  endif()
endif()

if(PASSED AND EXISTS "${PASSED}.started"
    AND NOT (EXISTS "${failed}" AND "${failed}" IS_NEWER_THAN "${PASSED}.started"))
  file(WRITE "${PASSED}" "")
endif()
