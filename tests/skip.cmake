# Reports a test skipped: prints "skipped: " and the reason, which the test's
# SKIP_REGULAR_EXPRESSION reads, and notes the reason for the summary that
# ctest prints after the test run (test_run_summary.cmake).
#
#   cmake -DNAME=<test> -DREASON=<reason> -DNOTES=<file> -P skip.cmake

file(APPEND "${NOTES}" "Skipped ${NAME}: ${REASON}\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "skipped: ${REASON}")
