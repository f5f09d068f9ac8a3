# Runs the cases of cases.cmake on a program and compares its standard
# output, standard error and exit status with what they must be, byte for
# byte.
#
#   cmake -DPROGRAM=<executable> -DSCRATCH=<directory> [-DCASE=<name>]
#         [-DEMULATOR=<command>] [-DNEWLINE=0d0a] [-DICONV=<iconv>]
#         -P run_case.cmake
#
# Without CASE it runs every case that this host can run, one after another,
# and names the others.
# SCRATCH holds what the runs write (given CASE, the case's; else a folder a
# case below it); EMULATOR is put in front of
# the program (Wine, qemu-user); NEWLINE is the line end of the target's
# text mode in hex, 0a unless given; ICONV, where not given, is looked for
# on PATH.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/cases.cmake)
if(NOT DEFINED NEWLINE)
  set(NEWLINE 0a)
endif()
# The cases run the program in other folders.
cmake_path(ABSOLUTE_PATH PROGRAM)

function(spaced hex result)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  string(STRIP "${hex}" hex)
  set(${result} "[${hex}]" PARENT_SCOPE)
endfunction()

# Compares and, on a difference, adds it to the case's report.
macro(compare what expected actual)
  if(NOT "${actual}" STREQUAL "${expected}")
    spaced("${expected}" shown_expected)
    spaced("${actual}" shown_actual)
    string(APPEND report "\n  ${case}: ${what} differs\n"
      "    expected: ${shown_expected}\n    actual:   ${shown_actual}")
  endif()
endmacro()

# Runs one case in the folder given; sets report in the caller's scope to
# what differed, empty where nothing did, in lines that CMake prints as
# they are. The report is raised at the top level, where CMake prints no
# call stack with it.
function(run_case case scratch)
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  set(out "${scratch}/out")
  set(err "${scratch}/err")
  case_settings(${case})

  set(report "")
  foreach(run RANGE 1 ${runs})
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

    if(NOT status STREQUAL expected_status)
      string(APPEND report "\n  ${case}: exit status: expected ${expected_status}, actual ${status}")
    endif()
    if(stdout STREQUAL out)
      compare("standard output" "${expected_out}" "${actual_out}")
    endif()
    compare("standard error" "${expected_err}" "${actual_err}")
    if(report)
      break()
    endif()
  endforeach()
  set(report "${report}" PARENT_SCOPE)
endfunction()

if(DEFINED CASE)
  run_case(${CASE} "${SCRATCH}")
  if(report)
    string(SUBSTRING "${report}" 1 -1 report)
    message(FATAL_ERROR "${report}")
  endif()
  return()
endif()
set(passed 0)
set(skipped 0)
set(failures "")
foreach(case IN LISTS cases)
  if(DEFINED cannot_run_${case})
    message(STATUS "${case}: skipped: ${cannot_run_${case}}")
    math(EXPR skipped "${skipped} + 1")
    continue()
  endif()
  run_case(${case} "${SCRATCH}/${case}")
  if(report)
    string(SUBSTRING "${report}" 1 -1 report)
    message(SEND_ERROR "${report}")
    list(APPEND failures ${case})
  else()
    math(EXPR passed "${passed} + 1")
    message(STATUS "${case}: passed")
  endif()
endforeach()
list(LENGTH failures count)
message(STATUS "${passed} passed, ${count} failed, ${skipped} skipped")
