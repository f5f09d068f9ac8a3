# Usage: cmake -DMAP=<link map> -DSOURCE=<source tree> -DNOTICES=<file> -DPROGRAM=<name>
#          -DTARGET=<system and processor> -DCOMPILER=<c++> -P release_notices.cmake
# After a release's link: writes NOTICES, the program's licence, then the
# terms of each file that the link map shows the link put in, with the Debian
# copyright file of each library whose terms ask for it. A file whose terms
# it does not know (glibc's, say) stops the build.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${COMPILER}" -print-libgcc-file-name
  OUTPUT_VARIABLE gcc_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(GET gcc_runtime PARENT_PATH gcc_runtime)
cmake_path(NORMAL_PATH gcc_runtime)
set(soft_fp "addtf3|eqtf2|extenddftf2|fixtfsi|fixunstfsi|floatsitf|floatunsitf|multf3|subtf3")
set(words_musl "musl, the C library: the MIT licence, whose notice must go with the program (its start files are in the public domain)")
set(copyright_musl /usr/share/doc/musl-dev/copyright)
set(words_mingw-w64 "mingw-w64's runtime (with its printf and gdtoa) and import libraries: the Zope Public License 2.1, with the other terms its copyright file lists, whose notices must go with the program")
# Debian names the package after the processor: mingw-w64-x86-64-dev.
string(REGEX REPLACE "^.* " "" processor "${TARGET}")
string(REPLACE "_" "-" processor "${processor}")
set(copyright_mingw-w64 /usr/share/doc/mingw-w64-${processor}-dev/copyright)
set(words_gcc "GCC's runtime: the GPL 3 with the GCC Runtime Library Exception, which lets a program compiled with GCC carry it on the program's own terms and asks for no notice")
set(words_soft-fp "GCC's soft-fp routines, for long double: the LGPL 2.1 or later, with an exception that gives unlimited permission to link them into other programs and to pass those on without any restriction from these files; it asks for no notice")

# The members pulled out of archives, at the top of the map as
# archive(member) at a line's start, and the object files loaded; a relative
# path is the program's own.
file(READ "${MAP}" map)
string(FIND "${map}" "\nLinker script and memory map" end)
string(SUBSTRING "${map}" 0 ${end} members)
string(REGEX MATCHALL "\n/[^\n(]+\\([^\n)]+\\)" members "${members}")
string(REGEX MATCHALL "\nLOAD /[^\n]+" objects "${map}")
list(FILTER objects INCLUDE REGEX "\\.(o|obj)$")
foreach(item IN LISTS members objects)
  string(REGEX MATCH "^\n(LOAD )?([^(\n]+)([^\n]*)" item "${item}")
  cmake_path(SET file NORMALIZE "${CMAKE_MATCH_2}")
  cmake_path(GET file FILENAME name)
  cmake_path(GET file PARENT_PATH folder)
  string(APPEND name "${CMAKE_MATCH_3}")
  # The terms of the file, by its folder and name (a member as archive(member)).
  set(terms "")
  if(folder MATCHES "^/usr/lib/[a-z0-9_]+-linux-musl$"
      AND name MATCHES "^(rcrt1\\.o|crti\\.o|crtn\\.o|libc\\.a\\([^)]+\\))$")
    set(terms musl)
  elseif(folder MATCHES "^/usr/[a-z0-9_]+-w64-mingw32/lib$"
      AND name MATCHES "^(crt2\\.o|(libmingw32|libmingwex|libmsvcrt|libkernel32)\\.a\\([^)]+\\))$")
    set(terms mingw-w64)
  elseif(folder STREQUAL gcc_runtime
      AND name MATCHES "^(crtbeginS?\\.o|crtendS?\\.o|libgcc\\.a\\((_chkstk_ms|_ctors|sfp-exceptions)\\.o\\))$")
    set(terms gcc)
  elseif(folder STREQUAL gcc_runtime AND name MATCHES "^libgcc\\.a\\((${soft_fp})\\.o\\)$")
    set(terms soft-fp)
  endif()
  if(NOT terms)
    message(FATAL_ERROR "The link put ${name} from ${folder} into the program, and the notices "
      "know nothing of its terms. Check what its licence asks of a program that carries it, "
      "then add it to the terms in ${CMAKE_CURRENT_LIST_FILE}.")
  endif()
  list(APPEND groups ${terms})
  list(APPEND files_${terms} "${name}")
endforeach()
list(REMOVE_DUPLICATES groups)

file(READ "${SOURCE}/LICENSE" licence)
string(CONCAT notices "${PROGRAM}: notices\n\n"
  "${PROGRAM} is the sum_and_id authors' work, under the MIT licence:\n\n${licence}\n"
  "The program for ${TARGET} also holds parts of the libraries below, which\n"
  "its link put into it. Each entry gives their terms and the files of them\n"
  "that the link took. Where the terms ask for the notice to go with the\n"
  "program, the library's Debian copyright file follows in full.\n")
foreach(terms IN LISTS groups)
  list(REMOVE_DUPLICATES files_${terms})
  list(JOIN files_${terms} "\n    " files)
  string(APPEND notices "\n- ${words_${terms}}.\n    ${files}\n")
  if(DEFINED copyright_${terms})
    file(READ "${copyright_${terms}}" copyright)
    string(APPEND texts "\n\n======== ${copyright_${terms}} ========\n\n${copyright}")
  endif()
endforeach()
file(WRITE "${NOTICES}" "${notices}${texts}")
