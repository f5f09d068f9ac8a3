# Packs the tree as its archive target does, with cmake/archive.cmake (its
# tests not run first: this is one of them), into a folder of its own, and
# checks what it wrote: the archive and its checksum file. Then it unpacks
# the archive and runs the program in it (run_case.cmake's plain case),
# reads its headers (check_headers.cmake, stripped) and, in a release, its
# notices (check_notices.cmake). Last, a pack that fails for a
# SOURCE_DATE_EPOCH that is no number must leave neither file behind.
#
#   cmake -DTREE=<build tree> -DCONFIG=<config>
#         -DSCRATCH=<directory> -DPROGRAM=<path inside>
#         -DDOCS=<paths inside> -DSOURCE=<source tree>
#         [-DEMULATOR=<command>] [-DNEWLINE=<hex>]
#         [-DREADER=<objdump> -DSYSTEM=<system> -DPROCESSOR=<processor>
#          -DLIBRARIES=<names> -DSTATIC=<ON|OFF> -DBUILT_PROGRAM=<executable>]
#         [-DNOTICES=<path inside> -DLICENSE=<LICENSE> -DENTRIES=<entries>
#          -DTEXTS=<texts> -DMAP=<link map> -DCOMPILER=<c++>]
#         -P pack_and_check.cmake
#
# PROGRAM, DOCS and NOTICES are paths below the archive's top directory;
# DOCS are the README, the LICENSE, in a release NOTICES.txt, and but for
# Windows the manual page. The arguments after SOURCE are the other
# checks', as their scripts take them.

cmake_minimum_required(VERSION 3.25)

# The archive library reads and writes the program's UTF-8 name only in a
# UTF-8 locale.
set(ENV{LC_ALL} C.UTF-8)

file(REMOVE_RECURSE "${SCRATCH}")
set(DIRECTORY "${SCRATCH}/packages")
set(pack "${CMAKE_COMMAND}" "-DTREE=${TREE}" "-DCONFIG=${CONFIG}" "-DDIRECTORY=${DIRECTORY}"
  -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/archive.cmake")
execute_process(COMMAND ${pack} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the pack failed: ${status}\n${output}")
endif()
include("${TREE}/archive_settings.cmake")
set(archive_name "${NAME}")
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top "${NAME}")
set(archive "${DIRECTORY}/${archive_name}")
foreach(file IN ITEMS "${archive}" "${archive}.sha256")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "the pack wrote no ${file}")
  endif()
endforeach()
# Nothing else, not the folder it wrote them in (ls: file(GLOB) reads
# brackets in the path as a pattern).
execute_process(COMMAND ls -A "${DIRECTORY}" OUTPUT_VARIABLE written)
if(NOT written STREQUAL "${archive_name}\n${archive_name}.sha256\n")
  message(SEND_ERROR "the pack wrote:\n${written}")
endif()

# The checksum file is one line that `sha256sum -c` reads: the hash, two
# spaces and the archive's name.
file(SHA256 "${archive}" hash)
file(READ "${archive}.sha256" checksum)
if(NOT checksum STREQUAL "${hash}  ${archive_name}\n")
  message(SEND_ERROR "checksum file: expected '${hash}  ${archive_name}', actual '${checksum}'")
endif()

# The archive holds one folder, named as the archive itself, which holds the
# program and the documents and nothing else, not even an empty folder. Its
# members come in the order of their names, byte for byte, whatever order the
# disk listed the files in; each belongs to root (uid and gid 0) whoever made
# it; folders and the program are 0755 and the documents 0644, whatever the
# umask. The listing gives the mode, the link count, the owner, the group and
# the size before the date and the path (a folder's with a slash at its end).
set(expected "${top}/")
foreach(path IN ITEMS "${PROGRAM}" ${DOCS})
  list(APPEND expected "${top}/${path}")
  cmake_path(GET path PARENT_PATH folder)
  while(NOT folder STREQUAL "")
    list(APPEND expected "${top}/${folder}/")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tvf "${archive}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
string(REGEX MATCHALL "[^\n]+" listing "${listing}")
set(members "")
foreach(line IN LISTS listing)
  if(NOT line MATCHES "^([-d][-rwxsStT]+) +[0-9]+ +([^ ]+) +([^ ]+) +[0-9]+ .* (${top}/[^ ]*)$")
    message(FATAL_ERROR "cannot read the listing's line '${line}'")
  endif()
  set(mode "${CMAKE_MATCH_1}")
  set(owner "${CMAKE_MATCH_2}:${CMAKE_MATCH_3}")
  set(path "${CMAKE_MATCH_4}")
  list(APPEND members "${path}")
  if(path MATCHES "/$")
    set(expected_mode drwxr-xr-x)
  elseif(path STREQUAL "${top}/${PROGRAM}")
    set(expected_mode -rwxr-xr-x)
  else()
    set(expected_mode -rw-r--r--)
  endif()
  if(NOT mode STREQUAL expected_mode)
    message(SEND_ERROR "${path} has the mode ${mode}, not ${expected_mode}")
  endif()
  if(NOT owner STREQUAL "0:0")
    message(SEND_ERROR "${path} belongs to ${owner}, not to uid 0 and gid 0")
  endif()
endforeach()
if(NOT members STREQUAL expected)
  string(REPLACE ";" "\n  " members "${members}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "the archive lists\n  ${members}\nnot\n  ${expected}")
endif()

# A .tar.gz's gzip header names no file and carries no time: the flags byte
# and the four bytes of the time are zero.
if(archive_name MATCHES "\\.tar\\.gz$")
  file(READ "${archive}" header LIMIT 8 HEX)
  if(NOT header STREQUAL "1f8b080000000000")
    message(SEND_ERROR "the gzip header ${header} carries a name or a time")
  endif()
endif()

# Unpacked as DIRECTORY/unpacked, its README and LICENSE are the source's.
set(unpacked "${DIRECTORY}/unpacked")
file(MAKE_DIRECTORY "${DIRECTORY}/tar")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
  WORKING_DIRECTORY "${DIRECTORY}/tar" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archive}: ${status}")
endif()
file(RENAME "${DIRECTORY}/tar/${top}" "${unpacked}")
foreach(doc IN LISTS DOCS)
  cmake_path(GET doc FILENAME name)
  if(EXISTS "${SOURCE}/${name}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
      "${SOURCE}/${name}" "${unpacked}/${doc}" RESULT_VARIABLE differs)
    if(differs)
      message(SEND_ERROR "the archive's ${name} differs from ${SOURCE}/${name}")
    endif()
  endif()
endforeach()

# A ZIP marks each name that is UTF-8 (bit 11 of the flags in its local header);
# without it, Windows and unzip read the program's name in another code page.
if(archive_name MATCHES "\\.zip$")
  file(READ "${archive}" bytes HEX)
  string(HEX "${top}/${PROGRAM}" name)
  # The name stands 30 bytes after the header's signature; the flags, in
  # little-endian order, 6 bytes after it.
  string(FIND "${bytes}" "${name}" at)
  if(at LESS 60)
    message(FATAL_ERROR "no local header names ${PROGRAM}")
  endif()
  math(EXPR signature_at "${at} - 60")
  math(EXPR flags_at "${at} - 48")
  string(SUBSTRING "${bytes}" ${signature_at} 8 signature)
  string(SUBSTRING "${bytes}" ${flags_at} 4 flags)
  if(NOT signature STREQUAL "504b0304" OR NOT flags MATCHES "^(..)(..)$")
    message(FATAL_ERROR "no local header names ${PROGRAM}")
  endif()
  math(EXPR utf8 "0x${CMAKE_MATCH_2}${CMAKE_MATCH_1} & 0x800")
  if(utf8 EQUAL 0)
    message(SEND_ERROR "the ZIP does not mark ${PROGRAM} as UTF-8")
  endif()
endif()

# The program in the archive runs, and is the build's own program stripped
# of its symbol tables; the check for that fails on the build's program.
set(unpacked_program "${unpacked}/${PROGRAM}")
execute_process(COMMAND "${CMAKE_COMMAND}" -DCASE=plain "-DPROGRAM=${unpacked_program}"
    "-DSCRATCH=${SCRATCH}/archive" "-DEMULATOR=${EMULATOR}" "-DNEWLINE=${NEWLINE}"
    -P "${CMAKE_CURRENT_LIST_DIR}/run_case.cmake"
  RESULT_VARIABLE status)
# The plain case's own report, above, shows the whole difference.
if(NOT status EQUAL 0)
  message(SEND_ERROR "the archive's program fails its plain case")
endif()
if(READER)
  foreach(program IN ITEMS "${unpacked_program}" "${BUILT_PROGRAM}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DREADER=${READER} "-DPROGRAM=${program}"
        -DSYSTEM=${SYSTEM} -DPROCESSOR=${PROCESSOR} "-DLIBRARIES=${LIBRARIES}" -DSTATIC=${STATIC}
        -DSTRIPPED=ON "-DSCRATCH=${SCRATCH}/headers" -P "${CMAKE_CURRENT_LIST_DIR}/check_headers.cmake"
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(program STREQUAL unpacked_program AND NOT status EQUAL 0)
      message(SEND_ERROR "the archive's program: ${output}")
    elseif(program STREQUAL BUILT_PROGRAM AND NOT output MATCHES "not stripped: ")
      message(SEND_ERROR "the check for a stripped program passes on ${BUILT_PROGRAM}: ${output}")
    endif()
  endforeach()
endif()
if(ENTRIES)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DNOTICES=${unpacked}/${NOTICES}" "-DLICENSE=${LICENSE}"
      "-DENTRIES=${ENTRIES}" "-DTEXTS=${TEXTS}" "-DMAP=${MAP}" "-DCOMPILER=${COMPILER}"
      "-DSCRATCH=${SCRATCH}/notices" -P "${CMAKE_CURRENT_LIST_DIR}/check_notices.cmake"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "the archive's NOTICES.txt fails its check")
  endif()
endif()

# SOURCE_DATE_EPOCH, where set, is a decimal integer: GNU tar would take
# another value with a warning, and pack all the same. It stops the
# pack, naming it, and leaves neither file of the pack before.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=garbage ${pack}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
if(status EQUAL 0 OR NOT output MATCHES "SOURCE_DATE_EPOCH=garbage is not a number of seconds")
  message(SEND_ERROR "SOURCE_DATE_EPOCH=garbage does not stop the pack: ${status}, ${output}")
endif()
foreach(file IN ITEMS "${archive}" "${archive}.sha256")
  if(EXISTS "${file}")
    message(SEND_ERROR "the pack, stopped by SOURCE_DATE_EPOCH=garbage, leaves ${file}")
  endif()
endforeach()
