# Checks the release's NOTICES.txt: it opens with the program's own licence,
# the LICENSE in full, and gives each entry of ENTRIES (terms|file: words of
# the terms, and a file under them that the link took) and holds each text in
# TEXTS, the licences that must go with the program. Then it shows that a
# file the notices know nothing of stops the release: the link map with a
# member of libstdc++ added, or with a member of libgcc that the list of
# terms does not name, must make release_notices.cmake fail, naming the file,
# and write no notices.
#
#   cmake -DNOTICES=<NOTICES.txt> -DLICENSE=<LICENSE> -DENTRIES=<entries>
#         -DTEXTS=<texts> -DMAP=<link map> -DCOMPILER=<c++>
#         -DSCRATCH=<directory> -P check_notices.cmake

cmake_minimum_required(VERSION 3.25)

function(escape text result)
  string(REGEX REPLACE "([][()+.*?^$|\\\\])" "\\\\\\1" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${NOTICES}" notices)
file(READ "${LICENSE}" licence)
string(FIND "${notices}" "MIT licence:\n\n${licence}" at)
if(at LESS 0 OR at GREATER 200)
  message(SEND_ERROR "NOTICES.txt does not open with the program's MIT licence, ${LICENSE}")
endif()
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 terms)
  list(GET entry 1 file)
  escape("${file}" file_pattern)
  # "- " and a line of the terms, then their files, one a line.
  if(NOT notices MATCHES "\n- [^\n]*${terms}[^\n]*\n(    [^\n]+\n)*    ${file_pattern}\n")
    message(SEND_ERROR "NOTICES.txt does not give ${file} under '${terms}'")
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
execute_process(COMMAND "${COMPILER}" -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
file(READ "${MAP}" map)
foreach(planted IN ITEMS "${libstdcxx}(eh_alloc.o)" "${libgcc}(_muldc3.o)")
  cmake_path(GET planted FILENAME name)
  string(MAKE_C_IDENTIFIER "${name}" id)
  # Members stand below the map's first heading, each with what it satisfies.
  string(REPLACE "\n\n" "\n\n${planted}\n                              main.o (${id})\n"
    planted_map "${map}")
  file(WRITE "${SCRATCH}/${id}.map" "${planted_map}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -DMAP=${SCRATCH}/${id}.map
      -DNOTICES=${SCRATCH}/NOTICES.txt -DSOURCE=${SCRATCH}
      -DPROGRAM=program -DTARGET=target -DCOMPILER=${COMPILER}
      -P ${CMAKE_CURRENT_LIST_DIR}/../cmake/release_notices.cmake
    RESULT_VARIABLE status ERROR_VARIABLE error)
  escape("${name}" name_pattern)
  string(REGEX REPLACE "[ \n]+" " " error "${error}")
  cmake_path(GET planted PARENT_PATH folder)
  cmake_path(NORMAL_PATH folder)
  escape("${folder}" folder_pattern)
  if(status EQUAL 0 OR NOT error MATCHES " ${name_pattern} from ${folder_pattern} into the program")
    message(SEND_ERROR "a link that puts in ${name} does not stop the release: ${status}\n${error}")
  endif()
  if(EXISTS "${SCRATCH}/NOTICES.txt")
    message(SEND_ERROR "a link that puts in ${name} still writes NOTICES.txt")
  endif()
endforeach()
