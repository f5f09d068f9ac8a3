# Run after the link of a release build. Writes two records of what went into
# the program, each from the Debian packages of the files concerned:
#
# - NOTICES: the program's own licence, then the terms of each file that the
#   link put into the program, found from its link map (each member that it
#   pulled out of an archive, and each object file it loaded), with the
#   copyright file of each package whose terms ask for it. It goes into the
#   archive beside the program.
# - BUILDINFO: the exact version of every package whose files the compiler
#   read (its dependency file), the link put in, or the build ran (with the
#   shared libraries they load; base-files gives the Debian release). CPack's
#   post-build script (archive_buildinfo.cmake) puts it, with the archive's
#   own fields, beside the archive.
#
#   cmake -DMAP=<link map> -DDEPFILE=<compiler's dependency file>
#         -DSOURCE=<source tree> -DNOTICES=<file> -DBUILDINFO=<file>
#         -DPROGRAM=<name> -DTARGET=<system and processor> -DCOMPILER=<c++>
#         -DTOOLS=<programs, ;-separated> -DCPACK=<cpack>
#         -P release_records.cmake
#
# A file that the list of terms below does not name stops the build, even one
# from a package it knows: its licence may ask for more than a notice (glibc's
# and libquadmath's, linked static, do).

cmake_minimum_required(VERSION 3.25)

# dpkg-query and ldd speak the user's language; their output is read in English.
set(ENV{LC_ALL} C)
find_program(DPKG_QUERY dpkg-query REQUIRED)

# The terms of each file that a release may link in, by the folder it lies in
# and its name (an archive's member as archive(member)): GCC's runtime lies
# beside the compiler's libgcc.a, whatever GCC's version; musl and mingw-w64
# in the folders that their Debian packages give them.
execute_process(COMMAND "${COMPILER}" -print-libgcc-file-name
  OUTPUT_VARIABLE gcc_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(GET gcc_runtime PARENT_PATH gcc_runtime)
cmake_path(NORMAL_PATH gcc_runtime)
set(soft_fp "addtf3|eqtf2|extenddftf2|fixtfsi|fixunstfsi|floatsitf|floatunsitf|multf3|subtf3")
function(terms_of file name result)
  cmake_path(GET file PARENT_PATH folder)
  if(folder MATCHES "^/usr/lib/[a-z0-9_]+-linux-musl$"
      AND name MATCHES "^(rcrt1\\.o|crti\\.o|crtn\\.o|libc\\.a\\([^)]+\\))$")
    set(terms musl)
  elseif(folder STREQUAL "/usr/x86_64-w64-mingw32/lib"
      AND name MATCHES "^(crt2\\.o|(libmingw32|libmingwex|libmsvcrt|libkernel32)\\.a\\([^)]+\\))$")
    set(terms mingw-w64)
  elseif(folder STREQUAL gcc_runtime
      AND name MATCHES "^(crtbeginS?\\.o|crtendS?\\.o|libgcc\\.a\\((_chkstk_ms|_ctors|sfp-exceptions)\\.o\\))$")
    set(terms gcc)
  elseif(folder STREQUAL gcc_runtime AND name MATCHES "^libgcc\\.a\\((${soft_fp})\\.o\\)$")
    set(terms soft-fp)
  else()
    set(terms "")
  endif()
  set(${result} "${terms}" PARENT_SCOPE)
endfunction()

# What each of those terms says, and whether the package's copyright file
# goes into the notices in full.
set(words_musl "musl, the C library: the MIT licence, whose notice must go with the program (its start files are in the public domain)")
set(copyright_musl TRUE)
set(words_mingw-w64 "mingw-w64's runtime (with its printf and gdtoa) and import libraries: the Zope Public License 2.1, with the other terms its copyright file lists, whose notices must go with the program")
set(copyright_mingw-w64 TRUE)
set(words_gcc "GCC's runtime: the GPL 3 with the GCC Runtime Library Exception, which lets a program compiled with GCC carry it on the program's own terms and asks for no notice")
set(copyright_gcc FALSE)
set(words_soft-fp "GCC's soft-fp routines, for long double: the LGPL 2.1 or later, with an exception that gives unlimited permission to link them into other programs and to pass those on without any restriction from these files; it asks for no notice")
set(copyright_soft-fp FALSE)

# Sets owners_<MD5 of the path> for each file: the packages that installed
# it, as the path given and as the file it leads to. Where dpkg diverts a
# path, the file there is the diverting package's.
function(find_owners)
  set(paths "")
  foreach(file IN LISTS ARGN)
    file(REAL_PATH "${file}" real)
    list(APPEND paths "${file}" "${real}")
  endforeach()
  list(REMOVE_DUPLICATES paths)
  execute_process(COMMAND "${DPKG_QUERY}" -S ${paths} OUTPUT_VARIABLE listed ERROR_QUIET)
  string(REPLACE "\n" ";" lines "${listed}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^diversion by ([^ ]+) from: (/.*)$")
      string(MD5 key "${CMAKE_MATCH_2}")
      set(diverter_${key} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^local diversion from: (/.*)$")
      message(FATAL_ERROR "${CMAKE_MATCH_1} is diverted locally, so no package's file is there")
    elseif(line MATCHES "^([^/]+): (/.*)$")
      string(MD5 key "${CMAKE_MATCH_2}")
      string(REPLACE ", " ";" listed_${key} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  foreach(file IN LISTS ARGN)
    file(REAL_PATH "${file}" real)
    set(owners "")
    foreach(path IN ITEMS "${file}" "${real}")
      string(MD5 key "${path}")
      if(DEFINED diverter_${key})
        list(APPEND owners "${diverter_${key}}")
      else()
        list(APPEND owners ${listed_${key}})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES owners)
    string(MD5 key "${file}")
    set(owners_${key} "${owners}" PARENT_SCOPE)
  endforeach()
endfunction()

function(version_of package result)
  execute_process(COMMAND "${DPKG_QUERY}" -W -f=\${Version} "${package}"
    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "dpkg-query knows no version of ${package}")
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

# What the link put in: the members it pulled out of archives, listed at the
# top of the map as archive(member) at the start of a line, and each object
# file it loaded. Paths that are not absolute are the program's own objects.
file(READ "${MAP}" map)
string(FIND "${map}" "\nLinker script and memory map" end)
string(SUBSTRING "${map}" 0 ${end} members)
string(REGEX MATCHALL "\n/[^\n(]+\\([^\n)]+\\)" members "${members}")
list(TRANSFORM members REPLACE "^\n" "")
string(REGEX MATCHALL "\nLOAD /[^\n]+" objects "${map}")
list(FILTER objects INCLUDE REGEX "\\.(o|obj)$")
list(TRANSFORM objects REPLACE "^\nLOAD " "")
set(linked "")
set(linked_files "")
foreach(item IN LISTS members objects)
  string(REGEX MATCH "^([^(]+)(.*)$" item "${item}")
  cmake_path(SET file NORMALIZE "${CMAKE_MATCH_1}")
  set(member "${CMAKE_MATCH_2}")
  list(APPEND linked "${file}${member}")
  list(APPEND linked_files "${file}")
endforeach()
list(REMOVE_DUPLICATES linked)
list(REMOVE_DUPLICATES linked_files)
if(NOT linked)
  message(FATAL_ERROR "${MAP} names no library")
endif()

find_owners(${linked_files})
set(groups "")
foreach(item IN LISTS linked)
  string(REGEX MATCH "^[^(]+" file "${item}")
  string(MD5 key "${file}")
  list(LENGTH owners_${key} count)
  cmake_path(GET item FILENAME name)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "The link put ${item} into the program, which not one Debian package "
      "installed (${owners_${key}}), so the notices cannot give its terms")
  endif()
  set(package "${owners_${key}}")
  terms_of("${file}" "${name}" terms)
  if(NOT terms)
    message(FATAL_ERROR "The link put ${name} from the Debian package ${package} into the program, "
      "and the notices know nothing of its terms. Check what its licence asks of a program "
      "that carries it, then add it to terms_of() in ${CMAKE_CURRENT_LIST_FILE}.")
  endif()
  string(MAKE_C_IDENTIFIER "${package} ${terms}" group)
  if(NOT group IN_LIST groups)
    list(APPEND groups ${group})
    set(package_${group} "${package}")
    set(terms_${group} "${terms}")
    set(files_${group} "")
  endif()
  list(APPEND files_${group} "${name}")
endforeach()

file(READ "${SOURCE}/LICENSE" licence)
set(notices "${PROGRAM}: notices\n\n")
string(APPEND notices
  "${PROGRAM} is the sum_and_id authors' work, under the MIT licence:\n\n${licence}\n"
  "The program for ${TARGET} also holds parts of the libraries below, which\n"
  "its link put into it. Each entry names the Debian package that the parts\n"
  "come from, its version, their terms and the files of it that the link\n"
  "took. Where the terms ask for the notice to go with the program, the\n"
  "package's copyright file follows in full.\n")
set(texts "")
foreach(group IN LISTS groups)
  set(package "${package_${group}}")
  set(terms "${terms_${group}}")
  version_of("${package}" version)
  list(JOIN files_${group} "\n    " files)
  string(APPEND notices "\n- ${package} ${version}:\n  ${words_${terms}}.\n    ${files}\n")
  if(copyright_${terms} AND NOT texts MATCHES "\n======== ${package}: ")
    string(REGEX REPLACE ":.*" "" name "${package}")
    file(READ "/usr/share/doc/${name}/copyright" copyright)
    string(APPEND texts "\n\n======== ${package}: its Debian copyright file ========\n\n${copyright}")
  endif()
endforeach()
file(WRITE "${NOTICES}" "${notices}${texts}")

# The headers that the compiler read: the dependency file lists the object,
# then the source and each header, separated by spaces and escaped line ends.
# In a path, a backslash escapes the next character (a space) and $$ is $.
if(NOT EXISTS "${DEPFILE}")
  message(FATAL_ERROR "The compiler's dependency file ${DEPFILE} is missing")
endif()
file(READ "${DEPFILE}" depends)
string(REPLACE "\\\n" " " depends "${depends}")
string(REGEX MATCHALL "([^ \t\n\\\\]|\\\\.)+" depends "${depends}")
set(headers "")
foreach(path IN LISTS depends)
  string(REGEX REPLACE "\\\\(.)" "\\1" path "${path}")
  string(REPLACE "$$" "$" path "${path}")
  cmake_path(IS_PREFIX SOURCE "${path}" NORMALIZE own)
  if(IS_ABSOLUTE "${path}" AND NOT own)
    cmake_path(SET path NORMALIZE "${path}")
    list(APPEND headers "${path}")
  endif()
endforeach()
if(NOT headers)
  message(FATAL_ERROR "${DEPFILE} names no header")
endif()

# The programs that the build ran, and the shared libraries that they load.
set(programs "${COMPILER}" ${TOOLS} "${CPACK}")
foreach(program IN ITEMS cc1plus collect2 as ld)
  execute_process(COMMAND "${COMPILER}" -print-prog-name=${program}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}")
    find_program(path_${program} "${path}" REQUIRED)
    set(path "${path_${program}}")
  endif()
  list(APPEND programs "${path}")
endforeach()
set(libraries "")
foreach(program IN LISTS programs)
  execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE loaded ERROR_QUIET)
  string(REGEX MATCHALL "=> /[^ ]+" loaded "${loaded}")
  list(TRANSFORM loaded REPLACE "^=> " "")
  list(APPEND libraries ${loaded})
endforeach()

# The linked files' owners are known already.
set(used ${headers} ${programs} ${libraries} /etc/debian_version)
list(REMOVE_DUPLICATES used)
list(REMOVE_ITEM used ${linked_files})
find_owners(${used})
set(packages "")
set(outside "")
foreach(file IN LISTS linked_files used)
  string(MD5 key "${file}")
  if(owners_${key})
    list(APPEND packages ${owners_${key}})
  elseif(file STREQUAL CPACK)
    set(outside "\nBuild-Tool: CMake ${CMAKE_VERSION}, not from a Debian package")
  else()
    message(FATAL_ERROR "no Debian package installed ${file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
set(buildinfo "Installed-Build-Depends:")
set(separator "")
foreach(package IN LISTS packages)
  version_of("${package}" version)
  string(APPEND buildinfo "${separator}\n ${package} (= ${version})")
  set(separator ",")
endforeach()
file(WRITE "${BUILDINFO}" "${buildinfo}${outside}\n")
