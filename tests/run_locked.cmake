# Runs the command after "--" once it holds each lock that LOCKS names, in
# DIR (take_locks() in sharing.cmake).
#
#   cmake -DDIR=<folder of locks> -DLOCKS=<name>[,<name>...]
#         -P run_locked.cmake -- <command> [<argument>...]

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/sharing.cmake)
string(REPLACE "," ";" LOCKS "${LOCKS}")
take_locks("${DIR}" ${LOCKS})

# The command's words, each whole: a ';' in one is kept.
set(command "")
set(after_dashes OFF)
foreach(index RANGE 1 ${CMAKE_ARGC})
  if(after_dashes AND DEFINED CMAKE_ARGV${index})
    string(REPLACE ";" "\\;" word "${CMAKE_ARGV${index}}")
    list(APPEND command "${word}")
  elseif(CMAKE_ARGV${index} STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()
execute_process(COMMAND ${command} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}")
endif()
