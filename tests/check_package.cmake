# Makes the release archive with CPack, as the release presets do, in the
# test run that a release's tree must pass before it is packed, checks its
# checksum file, and unpacks it for the tests that run and read the program.
#
#   cmake -DCPACK=<cpack> -DCONFIG_FILE=<CPackConfig.cmake> -DCONFIG=<config>
#         -DDIRECTORY=<output> -DPROGRAM=<path inside> -DDOCS=<paths inside>
#         -DSOURCE=<source tree> -P check_package.cmake
#
# PROGRAM and DOCS are paths below the archive's top directory; DOCS are the
# README, the LICENSE, in a release NOTICES.txt, and but for Windows the
# manual page.

cmake_minimum_required(VERSION 3.25)

# The archive library reads and writes the program's UTF-8 name only in a
# UTF-8 locale.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/utf8_locale.cmake)
set(ENV{LC_ALL} ${utf8_locale})

file(REMOVE_RECURSE "${DIRECTORY}")
execute_process(
  COMMAND "${CPACK}" --config "${CONFIG_FILE}" -C "${CONFIG}" -B "${DIRECTORY}"
    -D CPACK_SUM_AND_ID_TESTS_PASSED=
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${status}")
endif()

file(GLOB archive_name RELATIVE "${DIRECTORY}" "${DIRECTORY}/*.tar.gz" "${DIRECTORY}/*.zip")
list(LENGTH archive_name count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one archive in ${DIRECTORY}, found '${archive_name}'")
endif()
set(archive "${DIRECTORY}/${archive_name}")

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
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${archive_name}")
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
