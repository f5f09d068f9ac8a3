# Checks the release's NOTICES.txt: it names each package in MUST and holds
# each text in TEXTS, the licences that must go with the program. Then it shows
# that a library the notices know nothing of stops the release: the link map
# with a member of libstdc++ added must make release_records.cmake fail.
#
#   cmake -DNOTICES=<NOTICES.txt> -DMUST=<packages> -DTEXTS=<texts>
#         -DMAP=<link map> -DCOMPILER=<c++> -DSCRATCH=<directory>
#         -P check_notices.cmake

cmake_minimum_required(VERSION 3.25)

file(READ "${NOTICES}" notices)
foreach(package IN LISTS MUST)
  if(NOT notices MATCHES "\n- ${package}(:[a-z0-9]+)? [^ ]+ \\(")
    message(SEND_ERROR "NOTICES.txt names no package ${package}")
  endif()
endforeach()
foreach(text IN LISTS TEXTS)
  string(FIND "${notices}" "${text}" at)
  if(at LESS 0)
    message(SEND_ERROR "NOTICES.txt does not hold '${text}'")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${COMPILER}" -print-file-name=libstdc++.a
  OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
file(READ "${MAP}" map)
string(REPLACE "\n\n" "\n\n${libstdcxx}(eh_alloc.o)\n                              main.o (__cxa_allocate_exception)\n"
  map "${map}")
file(WRITE "${SCRATCH}/with_libstdcxx.map" "${map}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DMAP=${SCRATCH}/with_libstdcxx.map
    -DNOTICES=${SCRATCH}/NOTICES.txt -DBUILDINFO=${SCRATCH}/buildinfo
    -DPROGRAM=program -DTARGET=target -DCOMPILER=${COMPILER} -DCPACK=${CMAKE_CPACK_COMMAND}
    -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/release_records.cmake
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(status EQUAL 0 OR NOT error MATCHES "libstdc\\+\\+\\.a from the Debian package[ \n]+[^ \n]+[ \n]+into the program")
  message(SEND_ERROR "a link that puts in libstdc++ does not stop the release: ${status}\n${error}")
endif()
if(EXISTS "${SCRATCH}/NOTICES.txt")
  message(SEND_ERROR "a link that puts in libstdc++ still writes NOTICES.txt")
endif()
