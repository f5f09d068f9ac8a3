# Run by ctest after each test run of a tree (CTestCustom.cmake, which
# tests/CMakeLists.txt writes): lists each test that the run skipped, with
# the reason it gave, and each run of the program that Wine made again.
#
#   cmake -DTESTING=<Testing folder> -P test_run_summary.cmake
#
# ctest logs each test's output in LastTest.log, or in dashboard mode
# (-T Test) in LastTest_<tag>.log, the tag being the first line of TAG. A
# skipped test's output starts with "skipped: " and its reason; a run that
# Wine made again says so in the output of its test (run_case.cmake), and
# the Windows leg's output holds the lines of its own test run's summary.

cmake_minimum_required(VERSION 3.25)

set(log "${TESTING}/Temporary/LastTest.log")
if(EXISTS "${TESTING}/TAG")
  file(STRINGS "${TESTING}/TAG" tag LIMIT_COUNT 1)
  set(tagged "${TESTING}/Temporary/LastTest_${tag}.log")
  if(EXISTS "${tagged}" AND (NOT EXISTS "${log}" OR "${tagged}" IS_NEWER_THAN "${log}"))
    set(log "${tagged}")
  endif()
endif()
if(EXISTS "${log}")
  file(READ "${log}" output)
  string(REGEX MATCHALL "\n[0-9]+/[0-9]+ Test: [^\n]+\n[^\n]*\n[^\n]*\n[^\n]*\nOutput:\n-+\nskipped: [^\n]*"
    skipped "${output}")
  foreach(entry IN LISTS skipped)
    string(REGEX REPLACE "^\n[0-9]+/[0-9]+ Test: ([^\n]+)\n.*\nskipped: (.*)$" "\\1: \\2" entry "${entry}")
    message(NOTICE "Skipped ${entry}")
  endforeach()
  string(REGEX MATCHALL "Wine ended the program of [^\n]*" reruns "${output}")
  list(REMOVE_DUPLICATES reruns)
  foreach(rerun IN LISTS reruns)
    message(NOTICE "${rerun}")
  endforeach()
endif()

