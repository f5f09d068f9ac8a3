# Reads the executable's headers with objdump and checks that it depends on the
# system alone: on Linux it loads only the C library; on Windows it is a PE32+
# x86-64 console program that imports only KERNEL32.dll and msvcrt.dll, so it
# runs with no DLLs beside it. With STRIPPED set, it also checks that the
# executable carries no symbol table.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAM=<executable> -DSYSTEM=<Linux|Windows>
#         [-DSTRIPPED=ON] -P check_executable.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed: ${status}")
endif()

if(SYSTEM STREQUAL "Windows")
  foreach(line
      "file format pei-x86-64"
      "Magic[ \t]+020b[ \t]+\\(PE32\\+\\)"
      "Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)")
    if(NOT headers MATCHES "${line}")
      message(SEND_ERROR "no header line matches '${line}'")
    endif()
  endforeach()
  set(entry "DLL Name: ([^\n]+)")
  set(expected KERNEL32.dll msvcrt.dll)
else()
  set(entry "NEEDED[ \t]+([^\n]+)")
  set(expected libc.so.6)
endif()

string(REGEX MATCHALL "${entry}" entries "${headers}")
set(libraries "")
foreach(e IN LISTS entries)
  string(REGEX REPLACE "${entry}" "\\1" library "${e}")
  list(APPEND libraries "${library}")
endforeach()
if(NOT libraries STREQUAL expected)
  message(SEND_ERROR "libraries: expected '${expected}', actual '${libraries}'")
endif()

if(STRIPPED)
  execute_process(COMMAND "${OBJDUMP}" -t "${PROGRAM}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  # GNU objdump says "no symbols" below the heading; llvm-objdump says nothing.
  string(REGEX REPLACE ".*\nSYMBOL TABLE:" "" listed "${symbols}")
  string(STRIP "${listed}" listed)
  if(NOT status EQUAL 0 OR NOT symbols MATCHES "\nSYMBOL TABLE:"
      OR NOT listed MATCHES "^(no symbols)?$")
    message(SEND_ERROR "not stripped: ${OBJDUMP} -t lists symbols")
  endif()
endif()
