# The tests' Wine: finds it, names the prefix that the tests run Windows
# programs in, and makes that prefix and brings its server up.
#
# Included at configure (by the mingw-w64 toolchain, and by a native build
# for its Windows leg), it sets WINE, WINESERVER, wine_prefix and
# wine_emulator, the command that runs a Windows program; wine_prefix is
# empty where there is no Wine. A tree whose tests run Windows programs then
# calls check_wine_paths(), which refuses a build tree or a prefix that they
# cannot use and says what the prefix holds. Run as a script before the
# cases, it makes the prefix if it is not whole yet and starts the server,
# so that no case waits for Wine to start:
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix> -P wine.cmake
#
# A Wine prefix holds some 700 MB of DLLs and takes seconds to make, so every
# build tree shares one, made by the tests on first use: a folder per Wine
# version in the user's cache folder, or in the build tree where there is no
# home folder. The user's own ~/.wine is never used. A folder is a whole
# prefix once Wine has written its registry (system.reg) into it, and is the
# tests' own while it holds their marker, which it gets before Wine writes
# anything into it and loses once it is whole. So a new or empty folder is
# made into a prefix, the rest of a making that was stopped half way is made
# anew, and a folder that holds anything else is left as it is and stops the
# tests. What the tests write about it, the lock that the runs of every build
# tree take and the log of a making that failed, lies in it too.

# Wine decodes the program's UTF-8 file name in the locale's character set,
# so it gets a UTF-8 locale whatever the caller's is. It prints no debug
# channels, offers no Mono or Gecko install when it makes the prefix, runs no
# menu builder, which would write menu entries and file types into the
# user's home, and keeps fontconfig's cache in the prefix.
function(wine_command result prefix)
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/utf8_locale.cmake)
  set(${result} env LC_ALL=${utf8_locale} WINEPREFIX=${prefix} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= XDG_CACHE_HOME=${prefix}/cache
    ${WINE} PARENT_SCOPE)
endfunction()

# What a prefix folder holds: whole, new (absent, empty, or the tests' own
# half made), or other files; in held, what lies in it but the lock.
function(wine_prefix_state result held prefix)
  # The path is data: a '[', '*' or '?' in it stands for itself.
  string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${prefix}")
  file(GLOB entries LIST_DIRECTORIES true "${pattern}/*" "${pattern}/.*")
  list(REMOVE_ITEM entries "${prefix}/cmake.lock")
  set(${held} "${entries}" PARENT_SCOPE)
  if(EXISTS "${prefix}/.sum_and_id-unfinished" OR NOT entries)
    set(${result} new PARENT_SCOPE)
  elseif(EXISTS "${prefix}/system.reg")
    set(${result} whole PARENT_SCOPE)
  else()
    set(${result} "other files" PARENT_SCOPE)
  endif()
endfunction()

# check_wine_paths(<prefix> <option without the Windows tests>), at configure
# in a tree whose tests run Windows programs: refuses a build tree or a
# prefix that they cannot use, and says where the prefix is.
function(check_wine_paths prefix option)
  # Wine finds no program whose path holds what a Windows file name cannot.
  if(PROJECT_BINARY_DIR MATCHES "([*?<>])")
    message(FATAL_ERROR "Wine cannot run the program in ${PROJECT_BINARY_DIR}, whose path "
      "holds '${CMAKE_MATCH_1}', which no Windows file name holds: build in a folder whose "
      "path holds none of * ? < >, or without the Windows tests (${option})")
  endif()
  # The tests hand the path on in CMake lists and command lines, which a ';',
  # a newline, a quote or a bracket without its pair would split or end; Wine
  # makes no prefix whose path holds what a Windows file name cannot. A file
  # is no folder.
  set(character "")
  set(probe "${prefix};x")
  list(LENGTH probe items)
  if(NOT items EQUAL 2 AND prefix MATCHES "([][])")
    set(character "'${CMAKE_MATCH_1}' without its pair")
  elseif(prefix MATCHES "([;\n\"*?<>|])")
    set(character "'${CMAKE_MATCH_1}'")
    if(CMAKE_MATCH_1 STREQUAL "\n")
      set(character "a newline")
    endif()
  endif()
  if(character)
    message(FATAL_ERROR "The Wine prefix for the tests, ${prefix}, holds ${character}, "
      "which the tests or Wine cannot take: name another folder with -DWINEPREFIX")
  endif()
  if(EXISTS "${prefix}" AND NOT IS_DIRECTORY "${prefix}")
    message(FATAL_ERROR "The Wine prefix for the tests, ${prefix}, is a file: "
      "name a folder with -DWINEPREFIX")
  endif()
  wine_prefix_state(state held "${prefix}")
  if(state STREQUAL "whole")
    message(STATUS "Wine prefix for the tests: ${prefix}")
  elseif(state STREQUAL "new")
    message(STATUS "Wine prefix for the tests: ${prefix}; "
      "the first test run makes it (about 700 MB, about 20 s)")
  else()
    message(WARNING "Wine prefix for the tests: ${prefix} holds other files; "
      "the Windows tests will stop. Name an empty or a new folder with -DWINEPREFIX.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  # Wine may have been removed since configure found it.
  foreach(tool IN ITEMS "${WINE}" "${WINESERVER}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "Wine's ${tool}, which configure found, is not there any more: "
        "configure again, which then finds Wine or skips the Windows tests")
    endif()
  endforeach()
  wine_command(wine "${WINEPREFIX}")
  set(server env "WINEPREFIX=${WINEPREFIX}" "${WINESERVER}")
  set(marker "${WINEPREFIX}/.sum_and_id-unfinished")
  file(MAKE_DIRECTORY "${WINEPREFIX}")
  file(LOCK "${WINEPREFIX}" DIRECTORY TIMEOUT 600)
  wine_prefix_state(state held "${WINEPREFIX}")
  if(state STREQUAL "other files")
    message(FATAL_ERROR "${WINEPREFIX} holds files but is no complete Wine prefix (it has no "
      "system.reg): name an empty or a new folder with -DWINEPREFIX, or remove this one")
  elseif(state STREQUAL "new")
    if(EXISTS "${marker}")
      # A making that was stopped: its programs may still run, in a folder
      # that is the tests' own. The marker stays until the prefix is whole.
      execute_process(COMMAND ${server} -k OUTPUT_QUIET ERROR_QUIET)
      execute_process(COMMAND ${server} -w OUTPUT_QUIET ERROR_QUIET)
      list(REMOVE_ITEM held "${marker}")
      file(REMOVE_RECURSE ${held})
    endif()
    file(WRITE "${marker}" "Wine's prefix for the tests of sum_and_id, not made whole yet\n")
    set(log "${WINEPREFIX}/sum_and_id-wineboot.log")
    execute_process(COMMAND ${wine} wineboot --init
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
    if(status EQUAL 0)
      # Wine's menu builder stays off in this prefix for every program, so
      # that none run in it writes menu entries or file types into the home.
      execute_process(COMMAND ${wine} reg add "HKCU\\Software\\Wine\\DllOverrides"
          /v winemenubuilder.exe /t REG_SZ /d "" /f
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
    endif()
    if(status EQUAL 0)
      # Wine writes the registry when its server ends.
      execute_process(COMMAND ${server} -w RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0 OR NOT EXISTS "${WINEPREFIX}/system.reg")
      message(FATAL_ERROR "Wine could not make its prefix in ${WINEPREFIX} (${status}); see ${log}")
    endif()
    file(REMOVE "${marker}" "${log}")
    message(STATUS "Made Wine's prefix ${WINEPREFIX}")
  endif()

  # A server that stays up 60 s after the last program; where one is up
  # already (another run's, or the user's own), this fails and that one
  # serves. The first program on a new server starts Wine's services, which
  # keep its standard streams: they get /dev/null, which no test waits on.
  execute_process(COMMAND ${server} -p60
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND ${wine} cmd /c exit
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Wine runs no program in ${WINEPREFIX}: ${status}")
  endif()
  return()
endif()

# A Wine that the cache names but that was removed since is looked for anew.
foreach(tool IN ITEMS WINE WINESERVER)
  if(DEFINED CACHE{${tool}} AND NOT EXISTS "$CACHE{${tool}}")
    unset(${tool} CACHE)
  endif()
endforeach()
# Debian's wine64 package installs only the loader and the server, outside
# PATH; its wine package adds a wrapper that asks for wine32, which nothing
# here needs. Newer Wine has only the loader wine. A Wine that does not tell
# its version is none.
set(wine_prefix "")
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT WINE OR NOT WINESERVER)
  return()
endif()
execute_process(COMMAND "${WINE}" --version
  OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT wine_version MATCHES "^wine-")
  return()
endif()

# A relative WINEPREFIX given on the command line is taken from the current
# directory.
set(WINEPREFIX "" CACHE PATH
  "Wine prefix for the tests; empty: one per Wine version in the user's cache folder")
if(WINEPREFIX)
  set(wine_prefix "${WINEPREFIX}")
else()
  if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(wine_prefix "$ENV{XDG_CACHE_HOME}/sum_and_id")
  elseif(IS_DIRECTORY "$ENV{HOME}")
    set(wine_prefix "$ENV{HOME}/.cache/sum_and_id")
  else()
    set(wine_prefix "${CMAKE_BINARY_DIR}/wine")
  endif()
  # "wine-8.0 (Debian 8.0~repack-4)" names the folder wine-8.0-Debian-8.0~repack-4.
  string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
  string(REGEX REPLACE "^-|-$" "" wine_version "${wine_version}")
  string(APPEND wine_prefix "/${wine_version}")
endif()
wine_command(wine_emulator "${wine_prefix}")

