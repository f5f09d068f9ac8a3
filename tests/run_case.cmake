# The table of cases: each runs the program in the surroundings it names
# and compares its standard output, standard error and exit status with what
# they must be, byte for byte.
#
#   cmake -DPROGRAM=<executable> -DSCRATCH=<directory> [-DCASE=<name>]
#         [-DEMULATOR=<command>] [-DNEWLINE=0d0a] [-DRERUNS=<folder>]
#         [-DICONV=<iconv>] -P run_case.cmake
#
# Without CASE it runs every case that this host can run, one after another.
# SCRATCH holds what the runs write, in a folder of this process's own;
# EMULATOR is put in front of the program (Wine, qemu-user, chroot and a
# root); NEWLINE is the line end of the target's text mode in hex, 0a unless
# given; ICONV, where not given, is looked for on PATH. A test that Wine
# made run again leaves a mark named after SCRATCH in RERUNS.
# Included by tests/CMakeLists.txt, it only lists the cases.

cmake_minimum_required(VERSION 3.25)

set(cases plain arguments environment_extra stdin_file other_directory repeated)
if(CMAKE_HOST_UNIX)
  list(APPEND cases environment_cleared stdin_closed stdin_null stdout_pipe stdout_closed)
endif()
if(EXISTS /dev/full)
  list(APPEND cases stdout_full)
endif()
if(NOT DEFINED ICONV)
  find_program(ICONV iconv)
endif()
if(ICONV)
  list(APPEND cases decoded)
endif()
if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
if(NOT DEFINED NEWLINE)
  set(NEWLINE 0a)
endif()
# The cases run the program in other folders.
cmake_path(ABSOLUTE_PATH PROGRAM)
include(${CMAKE_CURRENT_LIST_DIR}/sharing.cmake)
own_folder(own_scratch "${SCRATCH}")

function(spaced hex result)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(STRIP "${hex}" hex)
  set(${result} "[${hex}]" PARENT_SCOPE)
endfunction()

# Compares and, on a difference, says so and marks the case failed.
macro(compare what expected actual)
  if(NOT "${actual}" STREQUAL "${expected}")
    spaced("${expected}" shown_expected)
    spaced("${actual}" shown_actual)
    message(SEND_ERROR "${case}: ${what} differs\n"
      "  expected: ${shown_expected}\n  actual:   ${shown_actual}")
    set(failed ON)
  endif()
endmacro()

# Runs one case in a folder of its own below SCRATCH; sets failed in the
# caller's scope.
function(run_case case)
  # "8", then "31408" and the name's three syllables in code page 949.
  set(expected_out "38${NEWLINE}3331343038b5b5b7b9b9cc${NEWLINE}")
  set(expected_err "")
  set(expected_status 0)

  set(scratch "${own_scratch}/${case}")
  file(MAKE_DIRECTORY "${scratch}")
  set(out "${scratch}/out")
  set(err "${scratch}/err")

  set(before "")          # command words put in front of the emulator and the program
  set(args "")            # the program's arguments
  set(after "")           # a second command that reads the program's output
  set(stdin "")           # execute_process options for standard input
  set(stdout "${out}")    # where standard output goes; only ${out} is read back
  set(directory "${scratch}")
  set(runs 1)

  if(case STREQUAL "plain")
  elseif(case STREQUAL "arguments")
    set(args --help --version - -- /? "a b" "*" "%s%n%d" "31408도레미" "\\" "\"" "C:\\" "x=y")
  elseif(case STREQUAL "environment_cleared")
    set(before env -i)
  elseif(case STREQUAL "environment_extra")
    set(before ${CMAKE_COMMAND} -E env
      LANG=ko_KR.UTF-8 LC_ALL=ko_KR.EUC-KR LC_CTYPE=C.UTF-8 LANGUAGE=ko
      TZ=Asia/Seoul POSIXLY_CORRECT=1 "31408=%s%n")
  elseif(case STREQUAL "stdin_closed")
    set(before sh -c [[exec "$@" <&-]] sh)
  elseif(case STREQUAL "stdin_null")
    set(stdin INPUT_FILE /dev/null)
  elseif(case STREQUAL "stdin_file")
    set(stdin INPUT_FILE "${CMAKE_CURRENT_LIST_FILE}")
  elseif(case STREQUAL "stdout_pipe")
    set(after COMMAND cat)
    set(expected_status "0;0")
  elseif(case STREQUAL "other_directory")
    set(directory "${scratch}/directory")
    file(MAKE_DIRECTORY "${directory}")
  elseif(case STREQUAL "repeated")
    set(runs 3)
  elseif(case STREQUAL "decoded")
    # An independent decoder reads the second line as the name itself.
    set(after COMMAND "${ICONV}" -f CP949 -t UTF-8)
    string(HEX "31408도레미" line)
    set(expected_out "38${NEWLINE}${line}${NEWLINE}")
    set(expected_status "0;0")
  elseif(case STREQUAL "stdout_full")
    set(stdout /dev/full)
    string(HEX "write error: No space left on device" message)
    set(expected_err "${message}${NEWLINE}")
    set(expected_status 1)
  elseif(case STREQUAL "stdout_closed")
    set(before sh -c [[exec "$@" >&-]] sh)
    set(expected_out "")
    string(HEX "write error: Bad file descriptor" message)
    set(expected_err "${message}${NEWLINE}")
    set(expected_status 1)
  else()
    message(FATAL_ERROR "unknown case '${case}'")
  endif()

  # Under Wine, a run that ends with status 1 having written nothing did not
  # run the program, which writes its lines or a message: Wine 8 has ended
  # one so, seldom, right after making a new prefix. Such a run is made again.
  set(emulator "")
  if(EMULATOR)
    list(GET EMULATOR -1 emulator)
    cmake_path(GET emulator FILENAME emulator)
  endif()
  set(failed OFF)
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
      if(NOT emulator MATCHES "^wine" OR NOT program_status STREQUAL "1"
          OR NOT actual_out STREQUAL "" OR NOT actual_err STREQUAL "" OR attempt EQUAL 2)
        break()
      endif()
      message(STATUS "${case}: Wine ended the program with status 1 before it wrote "
        "anything: running it again")
      if(RERUNS)
        cmake_path(GET SCRATCH FILENAME test)
        file(WRITE "${RERUNS}/${test}" "")
      endif()
    endforeach()

    if(NOT status STREQUAL expected_status)
      message(SEND_ERROR "${case}: exit status: expected ${expected_status}, actual ${status}")
      set(failed ON)
    endif()
    if(stdout STREQUAL out)
      compare("standard output" "${expected_out}" "${actual_out}")
    endif()
    compare("standard error" "${expected_err}" "${actual_err}")
  endforeach()
  set(failed ${failed} PARENT_SCOPE)
endfunction()

if(DEFINED CASE)
  run_case(${CASE})
  return()
endif()
set(passed 0)
set(failures "")
foreach(case IN LISTS cases)
  run_case(${case})
  if(failed)
    list(APPEND failures ${case})
  else()
    math(EXPR passed "${passed} + 1")
    message(STATUS "${case}: passed")
  endif()
endforeach()
list(LENGTH failures count)
message(STATUS "${passed} passed, ${count} failed")
