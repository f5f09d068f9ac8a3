# Reads the executable's headers and checks that it depends on the system
# alone: it loads exactly the libraries named, and on Windows it is a console
# program of the target's processor and word size (PE32+ for 64 bits), so it
# runs with no DLLs beside it. With STATIC set (Linux), it checks that the
# program is a static-pie: position-independent (ELF type DYN), naming no
# loader, and carrying no glibc. With STRIPPED set, it also checks that the
# executable carries no symbol table.
#
#   cmake -DREADER=<objdump|llvm-objdump|dumpbin> -DPROGRAM=<executable>
#         -DSYSTEM=<Linux|Windows> -DPROCESSOR=<CMAKE_SYSTEM_PROCESSOR>
#         -DLIBRARIES=<names, space-separated> -DSCRATCH=<directory>
#         [-DSTATIC=ON] [-DSTRIPPED=ON] -P check_headers.cmake
#
# dumpbin is MSVC's reader; its output is read as its documentation shows it.

cmake_minimum_required(VERSION 3.25)

# objdump speaks the user's language; its messages are read in English.
set(ENV{LC_ALL} C)

# The reader gets a copy under a plain ASCII name: a tool that takes its
# command line in the ANSI code page cannot spell the program's Hangul unless
# that code page is Korean, and the headers do not depend on the name.
cmake_path(GET PROGRAM EXTENSION LAST_ONLY extension)
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY_FILE "${PROGRAM}" "${SCRATCH}/program${extension}")
set(PROGRAM "${SCRATCH}/program${extension}")

# A PE header names the processor and, by its magic, the word size; an ELF
# header the processor, the word size and the byte order, in objdump's
# format name. A cross build's emulator that ran a native program instead
# would pass every case: the headers say which program it was.
if(PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(objdump_format x86-64)
  set(elf_format elf64-x86-64)
  set(dumpbin_machine "8664 machine \\(x64\\)")
  set(pe 64)
elseif(PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(objdump_format i386)
  set(elf_format elf32-i386)
  set(dumpbin_machine "14C machine \\(x86\\)")
  set(pe 32)
elseif(PROCESSOR MATCHES "^(aarch64|ARM64)$")
  set(objdump_format aarch64-little)
  set(elf_format elf64-littleaarch64)
  set(dumpbin_machine "AA64 machine \\(ARM64\\)")
  set(pe 64)
elseif(SYSTEM STREQUAL "Windows")
  message(FATAL_ERROR "no PE header lines known for the processor ${PROCESSOR}")
endif()
# objdump writes the magic as 020b, dumpbin as 20B.
if(pe EQUAL 64)
  set(magic_number "020b|20B")
  set(magic_name "PE32\\+")
else()
  set(magic_number "010b|10B")
  set(magic_name "PE32")
endif()

cmake_path(GET READER STEM reader)
string(TOLOWER "${reader}" reader)
if(reader STREQUAL "dumpbin")
  set(command "${READER}" /nologo /headers /dependents "${PROGRAM}")
  set(format_lines
    "${dumpbin_machine}"
    "(${magic_number}) magic # \\(${magic_name}\\)"
    "3 subsystem \\(Windows CUI\\)")
else()
  set(command "${READER}" -f -p -h "${PROGRAM}")
  # GNU objdump names the format pei-<processor>, llvm-objdump coff-<processor>.
  set(format_lines
    "file format (pei|coff)-${objdump_format}"
    "Magic[ \t]+(${magic_number})[ \t]+\\(${magic_name}\\)"
    "Subsystem[ \t]+00000003[ \t]+\\(Windows CUI\\)")
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command} failed: ${status}")
endif()
string(REPLACE "\r" "" headers "${headers}")

if(SYSTEM STREQUAL "Linux" AND elf_format AND NOT headers MATCHES "file format ${elf_format}\n")
  message(SEND_ERROR "not an ELF program for ${PROCESSOR} (${elf_format})")
endif()
if(SYSTEM STREQUAL "Windows")
  foreach(line IN LISTS format_lines)
    if(NOT headers MATCHES "${line}")
      message(SEND_ERROR "no header line matches '${line}'")
    endif()
  endforeach()
endif()

if(reader STREQUAL "dumpbin")
  # The indented lines below "Image has the following dependencies:", up to
  # the next empty line.
  string(REGEX MATCH "Image has the following dependencies:\n\n(( +[^ \n]+\n)*)" dependencies "${headers}")
  string(REGEX MATCHALL "[^ \n]+" libraries "${CMAKE_MATCH_1}")
else()
  if(SYSTEM STREQUAL "Windows")
    set(entry "DLL Name: ([^\n]+)")
  else()
    set(entry "NEEDED[ \t]+([^\n]+)")
  endif()
  string(REGEX MATCHALL "${entry}" entries "${headers}")
  set(libraries "")
  foreach(e IN LISTS entries)
    string(REGEX REPLACE "${entry}" "\\1" library "${e}")
    list(APPEND libraries "${library}")
  endforeach()
endif()
# GNU objdump lists the ELF type DYN as the file flag DYNAMIC, and the loader
# as the program header INTERP. A static program carries no glibc: glibc marks
# what it links with an ABI-tag note and versions its symbols GLIBC_.
if(STATIC)
  if(headers MATCHES "\.note\.ABI-tag")
    message(SEND_ERROR "carries glibc's ABI-tag note")
  endif()
  file(STRINGS "${PROGRAM}" glibc_strings REGEX "GLIBC_")
  if(glibc_strings)
    message(SEND_ERROR "carries glibc: ${glibc_strings}")
  endif()
  if(NOT headers MATCHES "flags 0x[0-9a-f]+:\n[^\n]*DYNAMIC")
    message(SEND_ERROR "not position-independent: the ELF type is not DYN")
  endif()
  if(headers MATCHES "\n *INTERP ")
    message(SEND_ERROR "names a loader (program header INTERP)")
  endif()
endif()

string(REPLACE " " ";" expected "${LIBRARIES}")
if(NOT libraries STREQUAL expected)
  message(SEND_ERROR "libraries: expected '${expected}', actual '${libraries}'")
endif()

if(STRIPPED)
  execute_process(COMMAND "${READER}" -t "${PROGRAM}"
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  # GNU objdump says "no symbols" below the heading; llvm-objdump says nothing.
  string(REGEX REPLACE ".*\nSYMBOL TABLE:" "" listed "${symbols}")
  string(STRIP "${listed}" listed)
  if(NOT status EQUAL 0 OR NOT symbols MATCHES "\nSYMBOL TABLE:"
      OR NOT listed MATCHES "^(no symbols)?$")
    message(SEND_ERROR "not stripped: ${READER} -t lists symbols")
  endif()
endif()
