# Run by ctest after each test run of a tree (CTestCustom.cmake, which
# tests/CMakeLists.txt writes): prints what the run's tests noted, which
# ctest removes before each run: each skipped test with its reason
# (skip.cmake), and each run of the program that Wine made again
# (run_case.cmake).
#
#   cmake -DNOTES=<file> -P test_run_summary.cmake

if(EXISTS "${NOTES}")
  file(READ "${NOTES}" notes)
  string(STRIP "${notes}" notes)
  message(NOTICE "${notes}")
endif()
