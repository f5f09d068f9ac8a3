# Makes the release archive with CPack, as the release presets do, checks its
# checksum file, and unpacks it for the tests that run and read the program.
#
#   cmake -DCPACK=<cpack> -DCONFIG_FILE=<CPackConfig.cmake> -DCONFIG=<config>
#         -DDIRECTORY=<output> -DPROGRAM=<path inside> -DDOCS=<paths inside>
#         -DSOURCE_README=<README.md> -P check_package.cmake
#
# PROGRAM and DOCS are paths below the archive's top directory; DOCS are the
# README and, in a release, NOTICES.txt. A release also leaves a buildinfo
# file beside the archive.

cmake_minimum_required(VERSION 3.25)

# The archive library reads and writes the program's UTF-8 name only in a
# UTF-8 locale.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/utf8_locale.cmake)
set(ENV{LC_ALL} ${utf8_locale})

file(REMOVE_RECURSE "${DIRECTORY}")
execute_process(
  COMMAND "${CPACK}" --config "${CONFIG_FILE}" -C "${CONFIG}" -B "${DIRECTORY}"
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

# The archive holds one directory, named as the archive itself, which holds
# the program and the documents and nothing else, not even an empty folder; it is
# unpacked as DIRECTORY/unpacked.
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${archive_name}")
set(unpacked "${DIRECTORY}/unpacked")
file(MAKE_DIRECTORY "${DIRECTORY}/tar")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
  WORKING_DIRECTORY "${DIRECTORY}/tar" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${archive}: ${status}")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${DIRECTORY}/tar" "${DIRECTORY}/tar/*")
set(expected "")
set(paths "${PROGRAM}" ${DOCS})
list(TRANSFORM paths PREPEND "${top}/")
foreach(path IN LISTS paths)
  while(path)
    list(APPEND expected "${path}")
    cmake_path(GET path PARENT_PATH path)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES expected)
list(SORT expected)
list(SORT entries)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "archive holds '${entries}', expected '${expected}'")
endif()
file(RENAME "${DIRECTORY}/tar/${top}" "${unpacked}")

list(GET DOCS 0 readme)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${SOURCE_README}" "${unpacked}/${readme}" RESULT_VARIABLE differs)
if(differs)
  message(SEND_ERROR "the archive's README differs from ${SOURCE_README}")
endif()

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

# A release's buildinfo names the archive with its size and hash, and each
# Debian package with the version that dpkg-query reports now.
list(LENGTH DOCS count)
if(count GREATER 1)
  set(buildinfo "${DIRECTORY}/${top}.buildinfo")
  file(READ "${buildinfo}" record)
  file(SIZE "${archive}" size)
  string(FIND "${record}" "\nChecksums-Sha256:\n ${hash} ${size} ${archive_name}\n" at)
  if(at LESS 0)
    message(SEND_ERROR "${buildinfo} does not give ${archive_name}'s size and SHA-256")
  endif()
  string(REGEX MATCHALL "\n [^ \n]+ \\(= [^)\n]+\\)" packages "${record}")
  if(NOT packages)
    message(SEND_ERROR "${buildinfo} names no package")
  endif()
  foreach(entry IN LISTS packages)
    string(REGEX REPLACE "^\n ([^ ]+) \\(= (.*)\\)$" "\\1;\\2" entry "${entry}")
    list(GET entry 0 package)
    list(GET entry 1 recorded)
    execute_process(COMMAND dpkg-query -W -f=\${Version} "${package}" OUTPUT_VARIABLE version)
    if(NOT version STREQUAL recorded)
      message(SEND_ERROR "${buildinfo}: ${package} ${recorded}, but dpkg-query reports '${version}'")
    endif()
  endforeach()
endif()
