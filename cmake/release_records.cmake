# Run after the link of a release build. Writes two records of what went into
# the program, each from the Debian packages of the files concerned:
#
# - NOTICES: the copyright and licence terms of each library that the link put
#   into the program, found from its link map (an archive counts when members
#   of it were pulled in, an object file always), and the copyright file of the
#   library's package. It goes into the archive beside the program.
# - BUILDINFO: the exact version of every package whose code or behaviour goes
#   into the archive: those libraries, the compiler, binutils, CMake and the
#   libraries that CPack writes archives with, and the Debian release. It goes
#   beside the archive.
#
#   cmake -DMAP=<link map> -DNOTICES=<file> -DBUILDINFO=<file>
#         -DPROGRAM=<name> -DTARGET=<system and processor>
#         -DCOMPILER=<c++> -DTOOLS=<files, ;-separated> -DCPACK=<cpack>
#         -P release_records.cmake
#
# A library from a package whose terms are not known here stops the build: its
# licence may ask for more than a notice (glibc's, linked static, does).

cmake_minimum_required(VERSION 3.25)

# dpkg-query and ldd speak the user's language; their output is read in English.
set(ENV{LC_ALL} C)
find_program(DPKG_QUERY dpkg-query REQUIRED)

# The terms of the packages that a release may link in: a word on each, and
# whether its copyright file goes into the notices in full.
function(known_terms package word_var text_var)
  set(text TRUE)
  if(package MATCHES "^musl-dev(:|$)")
    set(word "musl, the C library: the MIT licence (its start files are in the public domain)")
  elseif(package MATCHES "^mingw-w64-[a-z0-9-]+-dev(:|$)")
    set(word "mingw-w64's runtime and import libraries: the Zope Public License 2.1, with the other terms its copyright file lists")
  elseif(package MATCHES "^(libgcc-[0-9]+-dev|gcc-mingw-w64-)")
    set(word "GCC's runtime (crtbegin, crtend, libgcc): the GPL 3 with the GCC Runtime Library Exception, which lets a program compiled with GCC carry it on the program's own terms and asks for no notice")
    set(text FALSE)
  else()
    set(word "")
  endif()
  set(${word_var} "${word}" PARENT_SCOPE)
  set(${text_var} ${text} PARENT_SCOPE)
endfunction()

# The package that installed a file, with its architecture where it has one.
function(package_of file result)
  file(REAL_PATH "${file}" real)
  foreach(path IN ITEMS "${file}" "${real}")
    execute_process(COMMAND "${DPKG_QUERY}" -S "${path}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND owner MATCHES "^([^ ,]+): ")
      set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "" PARENT_SCOPE)
endfunction()

function(version_of package result)
  execute_process(COMMAND "${DPKG_QUERY}" -W -f=\${Version} "${package}"
    OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR version STREQUAL "")
    message(FATAL_ERROR "dpkg-query knows no version of ${package}")
  endif()
  set(${result} "${version}" PARENT_SCOPE)
endfunction()

# What the link put in: the archives of the members it pulled in, listed at
# the top of the map at the start of a line, and each object file it loaded.
# Paths that are not absolute are the program's own objects.
file(READ "${MAP}" map)
string(FIND "${map}" "\nLinker script and memory map" end)
string(SUBSTRING "${map}" 0 ${end} members)
string(REGEX MATCHALL "\n/[^\n(]+\\(" archives "${members}")
list(TRANSFORM archives REPLACE "^\n(.*)\\($" "\\1")
string(REGEX MATCHALL "\nLOAD /[^\n]+" objects "${map}")
list(FILTER objects INCLUDE REGEX "\\.(o|obj)$")
list(TRANSFORM objects REPLACE "^\nLOAD " "")
set(linked "")
foreach(file IN LISTS archives objects)
  cmake_path(SET file NORMALIZE "${file}")
  list(APPEND linked "${file}")
endforeach()
list(REMOVE_DUPLICATES linked)
if(NOT linked)
  message(FATAL_ERROR "${MAP} names no library")
endif()

set(linked_packages "")
foreach(file IN LISTS linked)
  package_of("${file}" package)
  cmake_path(GET file FILENAME name)
  if(NOT package)
    message(FATAL_ERROR "The link put ${file} into the program, which no Debian package installed, "
      "so the notices cannot give its terms")
  endif()
  known_terms("${package}" word text)
  if(NOT word)
    message(FATAL_ERROR "The link put ${name} from the Debian package ${package} into the program, "
      "and the notices know nothing of its terms. Check what its licence asks of a program "
      "that carries it, then add the package to known_terms() in ${CMAKE_CURRENT_LIST_FILE}.")
  endif()
  string(MAKE_C_IDENTIFIER "${package}" id)
  if(NOT package IN_LIST linked_packages)
    list(APPEND linked_packages "${package}")
    set(files_${id} "")
  endif()
  list(APPEND files_${id} "${name}")
endforeach()

set(notices "${PROGRAM}: notices\n\n")
string(APPEND notices
  "The program for ${TARGET} holds, besides its own code, parts of the libraries\n"
  "below, which its link put into it. Each line names the Debian package that\n"
  "the parts come from, its version, and the files of it that the link took.\n"
  "Where a library's licence asks for its notice to go with the program, the\n"
  "package's copyright file follows in full.\n\n")
set(texts "")
foreach(package IN LISTS linked_packages)
  string(MAKE_C_IDENTIFIER "${package}" id)
  version_of("${package}" version)
  known_terms("${package}" word text)
  list(JOIN files_${id} ", " files)
  string(APPEND notices "- ${package} ${version} (${files}):\n  ${word}.\n")
  if(text)
    string(REGEX REPLACE ":.*" "" name "${package}")
    file(READ "/usr/share/doc/${name}/copyright" copyright)
    string(APPEND texts "\n\n======== ${package}: its Debian copyright file ========\n\n${copyright}")
  endif()
endforeach()
file(WRITE "${NOTICES}" "${notices}${texts}")

# Everything whose version changes the archive's bytes.
set(tools "${COMPILER}" ${TOOLS} "${CPACK}")
foreach(program IN ITEMS cc1plus collect2)
  execute_process(COMMAND "${COMPILER}" -print-prog-name=${program}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND tools "${path}")
endforeach()
# CPack writes the archives with libarchive and compresses them with zlib.
execute_process(COMMAND ldd "${CPACK}" OUTPUT_VARIABLE loaded ERROR_QUIET)
string(REGEX MATCHALL "=> /[^ ]*/lib(archive|z)\\.so[^ ]*" libraries "${loaded}")
list(TRANSFORM libraries REPLACE "^=> " "")
list(APPEND tools ${libraries} /etc/debian_version)
set(packages ${linked_packages})
set(outside "")
foreach(file IN LISTS tools)
  package_of("${file}" package)
  if(package)
    list(APPEND packages "${package}")
  elseif(file STREQUAL CPACK)
    set(outside "\nBuild-Tool: CMake ${CMAKE_VERSION}, not from a Debian package")
  else()
    message(FATAL_ERROR "no Debian package installed ${file}")
  endif()
endforeach()
list(REMOVE_DUPLICATES packages)
list(SORT packages)
file(READ /etc/debian_version debian)
string(STRIP "${debian}" debian)
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
set(buildinfo "Build-Origin: Debian\nBuild-Release: ${debian}\nBuild-Architecture: ${architecture}\n")
string(APPEND buildinfo "Installed-Build-Depends:")
set(separator "")
foreach(package IN LISTS packages)
  version_of("${package}" version)
  string(APPEND buildinfo "${separator}\n ${package} (= ${version})")
  set(separator ",")
endforeach()
file(WRITE "${BUILDINFO}" "${buildinfo}${outside}\n")
