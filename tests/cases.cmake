# The table of cases: each runs the program in the surroundings it names,
# and says what its standard output, standard error and exit status must
# be, byte for byte. Included by tests/CMakeLists.txt, which adds a test for
# each case of `cases`, and by run_case.cmake, which runs them. A case that
# this host cannot run has its reason in cannot_run_<case>.

set(cases plain arguments environment_extra stdin_file other_directory repeated
  environment_cleared stdin_closed stdin_null stdout_pipe stdout_closed stdout_full decoded)
if(NOT CMAKE_HOST_UNIX)
  foreach(case IN ITEMS environment_cleared stdin_closed stdin_null stdout_pipe stdout_closed)
    set(cannot_run_${case} "it needs a POSIX shell, env and cat")
  endforeach()
endif()
if(NOT EXISTS /dev/full)
  set(cannot_run_stdout_full "this host has no /dev/full")
endif()
find_program(ICONV iconv)
if(NOT ICONV)
  set(cannot_run_decoded "iconv is not on PATH")
endif()

# case_settings(<case>) sets, in the caller's scope, for a case that runs in
# the folder scratch and whose standard output run_case.cmake reads from
# the file out:
#   before      command words put in front of the emulator and the program
#   args        the program's arguments
#   after       a second command, which reads the program's output
#   stdin       execute_process options for standard input
#   stdout      where standard output goes
#   directory   the folder the program runs in
#   runs        how many times it runs
#   expected_out, expected_err   in hex, with NEWLINE the target's line end
#   expected_status              the exit status of each command
macro(case_settings case)
  # "8", then "31408" and the name's three syllables in code page 949.
  set(expected_out "38${NEWLINE}3331343038b5b5b7b9b9cc${NEWLINE}")
  set(expected_err "")
  set(expected_status 0)
  set(before "")
  set(args "")
  set(after "")
  set(stdin "")
  set(stdout "${out}")
  set(directory "${scratch}")
  set(runs 1)

  if("${case}" STREQUAL "plain")
  elseif("${case}" STREQUAL "arguments")
    set(args --help --version - -- /? "a b" "*" "%s%n%d" "31408도레미" "\\" "\"" "C:\\" "x=y")
  elseif("${case}" STREQUAL "environment_cleared")
    set(before env -i)
  elseif("${case}" STREQUAL "environment_extra")
    set(before ${CMAKE_COMMAND} -E env
      LANG=ko_KR.UTF-8 LC_ALL=ko_KR.EUC-KR LC_CTYPE=C.UTF-8 LANGUAGE=ko
      TZ=Asia/Seoul POSIXLY_CORRECT=1 "31408=%s%n")
  elseif("${case}" STREQUAL "stdin_closed")
    set(before sh -c [[exec "$@" <&-]] sh)
  elseif("${case}" STREQUAL "stdin_null")
    set(stdin INPUT_FILE /dev/null)
  elseif("${case}" STREQUAL "stdin_file")
    set(stdin INPUT_FILE "${CMAKE_CURRENT_LIST_FILE}")
  elseif("${case}" STREQUAL "stdout_pipe")
    set(after COMMAND cat)
    set(expected_status "0;0")
  elseif("${case}" STREQUAL "other_directory")
    set(directory "${scratch}/directory")
    file(MAKE_DIRECTORY "${directory}")
  elseif("${case}" STREQUAL "repeated")
    set(runs 3)
  elseif("${case}" STREQUAL "decoded")
    # An independent decoder reads the second line as the name itself.
    set(after COMMAND "${ICONV}" -f CP949 -t UTF-8)
    string(HEX "31408도레미" line)
    set(expected_out "38${NEWLINE}${line}${NEWLINE}")
    set(expected_status "0;0")
  elseif("${case}" STREQUAL "stdout_full")
    set(stdout /dev/full)
    string(HEX "write error: No space left on device" message)
    set(expected_err "${message}${NEWLINE}")
    set(expected_status 1)
  elseif("${case}" STREQUAL "stdout_closed")
    set(before sh -c [[exec "$@" >&-]] sh)
    set(expected_out "")
    string(HEX "write error: Bad file descriptor" message)
    set(expected_err "${message}${NEWLINE}")
    set(expected_status 1)
  else()
    message(FATAL_ERROR "unknown case '${case}'")
  endif()
endmacro()
