# Runs the program in the surroundings that CASE names and compares its
# standard output, standard error and exit status with what they must be,
# byte for byte.
#
#   cmake -DCASE=<name> -DPROGRAM=<executable> -DSCRATCH=<directory>
#         [-DEMULATOR=<command>] -DNEWLINE=<0a|0d0a> [-DICONV=<iconv>]
#         -P run_case.cmake
#
# SCRATCH is the test's own directory for what the run writes, made anew;
# NEWLINE is the line end of the target's text mode, in hex.

cmake_minimum_required(VERSION 3.25)

# "8", then "31408" and the name's three syllables in code page 949.
set(expected_out "38${NEWLINE}3331343038b5b5b7b9b9cc${NEWLINE}")
set(expected_err "")
set(expected_status 0)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(out "${SCRATCH}/out")
set(err "${SCRATCH}/err")

set(before "")          # command words put in front of the emulator and the program
set(args "")            # the program's arguments
set(after "")           # a second command that reads the program's output
set(stdin "")           # execute_process options for standard input
set(stdout "${out}")    # where standard output goes; only ${out} is read back
set(directory "${CMAKE_CURRENT_BINARY_DIR}")
set(runs 1)

if(CASE STREQUAL "plain")
elseif(CASE STREQUAL "arguments")
  set(args --help --version - -- /? "a b" "*" "%s%n%d" "31408도레미" "\\" "\"" "C:\\" "x=y")
elseif(CASE STREQUAL "environment_cleared")
  set(before env -i)
elseif(CASE STREQUAL "environment_extra")
  set(before ${CMAKE_COMMAND} -E env
    LANG=ko_KR.UTF-8 LC_ALL=ko_KR.EUC-KR LC_CTYPE=C.UTF-8 LANGUAGE=ko
    TZ=Asia/Seoul POSIXLY_CORRECT=1 "31408=%s%n")
elseif(CASE STREQUAL "stdin_closed")
  set(before sh -c [[exec "$@" <&-]] sh)
elseif(CASE STREQUAL "stdin_null")
  set(stdin INPUT_FILE /dev/null)
elseif(CASE STREQUAL "stdin_file")
  set(stdin INPUT_FILE "${CMAKE_CURRENT_LIST_FILE}")
elseif(CASE STREQUAL "stdout_pipe")
  set(after COMMAND cat)
  set(expected_status "0;0")
elseif(CASE STREQUAL "other_directory")
  set(directory "${SCRATCH}/directory")
  file(MAKE_DIRECTORY "${directory}")
elseif(CASE STREQUAL "repeated")
  set(runs 3)
elseif(CASE STREQUAL "decoded")
  # An independent decoder reads the second line as the name itself.
  set(after COMMAND "${ICONV}" -f CP949 -t UTF-8)
  string(HEX "31408도레미" line)
  set(expected_out "38${NEWLINE}${line}${NEWLINE}")
  set(expected_status "0;0")
elseif(CASE STREQUAL "stdout_full")
  set(stdout /dev/full)
  string(HEX "write error: No space left on device" message)
  set(expected_err "${message}${NEWLINE}")
  set(expected_status 1)
elseif(CASE STREQUAL "stdout_closed")
  set(before sh -c [[exec "$@" >&-]] sh)
  set(expected_out "")
  string(HEX "write error: Bad file descriptor" message)
  set(expected_err "${message}${NEWLINE}")
  set(expected_status 1)
else()
  message(FATAL_ERROR "unknown case '${CASE}'")
endif()

function(spaced hex result)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(STRIP "${hex}" hex)
  set(${result} "[${hex}]" PARENT_SCOPE)
endfunction()

function(compare what expected actual)
  if(NOT actual STREQUAL expected)
    spaced("${expected}" expected)
    spaced("${actual}" actual)
    message(SEND_ERROR "${what} differs\n  expected: ${expected}\n  actual:   ${actual}")
  endif()
endfunction()

# Under an emulator, a run that ends with status 1 having written nothing did
# not run the program, which writes its lines or a message; Wine 8 has ended
# one so, seldom, right after making a new prefix. Such a run is made again.
foreach(run RANGE 1 ${runs})
  foreach(attempt RANGE 1 2)
    file(REMOVE "${out}" "${err}")
    execute_process(
      COMMAND ${before} ${EMULATOR} "${PROGRAM}" ${args}
      ${after}
      ${stdin} OUTPUT_FILE "${stdout}" ERROR_FILE "${err}"
      WORKING_DIRECTORY "${directory}"
      RESULTS_VARIABLE status)
    set(actual_out "")
    if(stdout STREQUAL out)
      file(READ "${out}" actual_out HEX)
    endif()
    file(READ "${err}" actual_err HEX)
    list(GET status 0 program_status)
    if(NOT EMULATOR OR NOT program_status STREQUAL "1" OR NOT actual_out STREQUAL ""
        OR NOT actual_err STREQUAL "" OR attempt EQUAL 2)
      break()
    endif()
    message(STATUS "The emulator ended the program with status 1 before it wrote "
      "anything: running it again")
  endforeach()

  if(NOT status STREQUAL expected_status)
    message(SEND_ERROR "exit status: expected ${expected_status}, actual ${status}")
  endif()
  if(stdout STREQUAL out)
    compare("standard output" "${expected_out}" "${actual_out}")
  endif()
  compare("standard error" "${expected_err}" "${actual_err}")
endforeach()
