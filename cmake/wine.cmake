# The tests' Wine: finds it, names the prefix that the tests run Windows
# programs in, and makes that prefix and brings its server up.
#
# Included at configure (by the mingw-w64 toolchain, and by a native build
# for its Windows leg), it sets WINE, WINESERVER, wine_prefix and
# wine_emulator, the command that runs a Windows program; wine_prefix is
# empty where there is no Wine. A tree whose tests run Windows programs then
# calls check_wine_paths(), which refuses a path that they cannot use. Run
# as a script before the cases, it makes the prefix if there is none yet and
# starts the server, so that no case waits for Wine to start:
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix>
#         -DSCRATCH=<folder> -P wine.cmake
#
# A Wine prefix holds some 700 MB of DLLs and takes seconds to make, so every
# build tree shares one, made by the tests on first use: a folder per Wine
# version in the user's cache folder, or in the build tree where there is no
# home folder. The user's own ~/.wine is never used. The prefix is made
# beside its folder, in <prefix>.making/<n>/, which one process holds at a
# time, and takes its name by one rename once it is whole and holds the
# tests' mark: so the prefix's folder is never half made, and nothing is
# ever written into a folder that is not the tests' own.

set(wine_mark sum_and_id-prefix.txt)

# Wine decodes the program's UTF-8 file name in the locale's character set,
# so it gets a UTF-8 locale whatever the caller's is. It prints no debug
# channels, offers no Mono or Gecko install when it makes the prefix, runs no
# menu builder, which would write menu entries and file types into the
# user's home, and keeps fontconfig's cache in the prefix.
function(wine_command result prefix)
  set(${result} env LC_ALL=C.UTF-8 WINEPREFIX=${prefix} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= XDG_CACHE_HOME=${prefix}/cache
    ${WINE} PARENT_SCOPE)
endfunction()

# What a prefix's folder is: absent (or empty), whole (the tests' own, with
# its registry and its system folder), damaged (the tests' own, without
# them), or other (a file, the user's prefix, other files).
function(wine_prefix_state result prefix)
  # The path is data: a '[', '*' or '?' in it stands for itself.
  string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${prefix}")
  file(GLOB entries LIST_DIRECTORIES true "${pattern}/*" "${pattern}/.*")
  if(NOT EXISTS "${prefix}" OR (IS_DIRECTORY "${prefix}" AND NOT entries))
    set(${result} absent PARENT_SCOPE)
  elseif(NOT EXISTS "${prefix}/${wine_mark}")
    set(${result} other PARENT_SCOPE)
  elseif(EXISTS "${prefix}/system.reg" AND EXISTS "${prefix}/drive_c/windows/system32/kernel32.dll")
    set(${result} whole PARENT_SCOPE)
  else()
    set(${result} damaged PARENT_SCOPE)
  endif()
endfunction()

# check_wine_paths(<tree> <prefix> <option without the Windows tests>), at
# configure in a tree whose tests run Windows programs, or for the tree of
# the Windows leg: refuses a path that they cannot use, and says where the
# prefix is.
function(check_wine_paths tree prefix option)
  # Wine finds no program whose path holds what a Windows file name cannot.
  if(tree MATCHES "([*?<>])")
    message(FATAL_ERROR "Wine cannot run the program in ${tree}, whose path "
      "holds '${CMAKE_MATCH_1}', which no Windows file name holds: build in a folder whose "
      "path holds none of * ? < >, or without the Windows tests (${option})")
  endif()
  # Wine starts a program whose folder's Windows path (Z: and the path, a
  # '\' at its end) is longer than 259 characters in the Windows folder, and
  # says so on standard error. The cases run in tests/scratch/<case>/<n>/,
  # other_directory one deeper (run_case.cmake).
  set(deepest "${tree}/tests/scratch/other_directory/64/directory")
  string(HEX "${deepest}" bytes)
  string(REGEX MATCHALL ".." bytes "${bytes}")
  list(FILTER bytes EXCLUDE REGEX "^[89ab]") # a UTF-8 character's later bytes
  list(LENGTH bytes length)
  if(length GREATER 256)
    math(EXPR over "${length} - 256")
    message(FATAL_ERROR "Wine cannot run the program in a folder whose path is longer than 256 "
      "characters, and the tests run it in ${deepest}, ${length} characters long: build in "
      "a folder whose path is shorter by ${over}, or without the Windows tests (${option})")
  endif()
  # The tests hand the path on in CMake lists and command lines, which a ';',
  # a newline, a quote or a bracket without its pair would split or end; Wine
  # makes no prefix whose path holds what a Windows file name cannot.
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
  wine_prefix_state(state "${prefix}")
  if(state STREQUAL "whole")
    message(STATUS "Wine prefix for the tests: ${prefix}")
  elseif(state STREQUAL "absent")
    message(STATUS "Wine prefix for the tests: ${prefix}; "
      "the first test run makes it (about 700 MB, about 20 s)")
  else()
    wine_prefix_refusal(refusal "${prefix}" ${state})
    message(FATAL_ERROR "${refusal}")
  endif()
endfunction()

# Why a prefix's folder in the state given is not used.
function(wine_prefix_refusal result prefix state)
  if(state STREQUAL "damaged")
    string(CONCAT refusal "The tests' Wine prefix ${prefix} is damaged: it lacks its "
      "registry (system.reg) or its system folder (drive_c/windows/system32). Remove it "
      "(rm -rf), and the next test run makes it anew.")
  else()
    string(CONCAT refusal "The Wine prefix for the tests, ${prefix}, is a file, or a folder "
      "that holds what these tests did not make there (another Wine prefix, other files, a "
      "prefix of their earlier versions), which they leave as it is: remove it, or name a "
      "new or an empty folder with -DWINEPREFIX.")
  endif()
  set(${result} "${refusal}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  include(${CMAKE_CURRENT_LIST_DIR}/../tests/own_folder.cmake)
  # Wine may have been removed since configure found it.
  foreach(tool IN ITEMS "${WINE}" "${WINESERVER}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "Wine's ${tool}, which configure found, is not there any more: "
        "configure again, which then finds Wine or skips the Windows tests")
    endif()
  endforeach()
  own_folder(scratch "${SCRATCH}")
  set(log "${scratch}/wine.log")
  # Wine's own words, where it fails, from its log.
  macro(wine_failed what)
    file(READ "${log}" words)
    message(FATAL_ERROR "${what} (${status}). Wine says:\n${words}")
  endmacro()
  # A Wine that does not run here says why.
  wine_command(wine "${WINEPREFIX}")
  execute_process(COMMAND ${wine} --version
    OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    wine_failed("Wine does not run here")
  endif()

  wine_prefix_state(state "${WINEPREFIX}")
  if(state STREQUAL "absent")
    own_folder(making "${WINEPREFIX}.making")
    set(new "${making}/prefix")
    wine_command(wine "${new}")
    # What a making that was stopped left here: its server may still run.
    execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE_RECURSE "${new}")
    file(MAKE_DIRECTORY "${new}")
    execute_process(COMMAND ${wine} wineboot --init
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 300)
    if(status EQUAL 0)
      # Wine's menu builder stays off in this prefix for every program, so
      # that none run in it writes menu entries or file types into the home.
      execute_process(COMMAND ${wine} reg add "HKCU\\Software\\Wine\\DllOverrides"
          /v winemenubuilder.exe /t REG_SZ /d "" /f
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 120)
    endif()
    if(status EQUAL 0)
      # Wine writes the registry when its server ends.
      execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -w
        RESULT_VARIABLE status TIMEOUT 120)
    endif()
    file(WRITE "${new}/${wine_mark}" "The Wine prefix of sum_and_id's tests\n")
    wine_prefix_state(made "${new}")
    if(NOT status EQUAL 0 OR NOT made STREQUAL "whole")
      wine_failed("Wine could not make its prefix in ${new}")
    endif()
    # Another run may have made the prefix in the meantime, and keeps it.
    file(RENAME "${new}" "${WINEPREFIX}" RESULT status)
    file(REMOVE_RECURSE "${making}")
    wine_prefix_state(state "${WINEPREFIX}")
    if(status EQUAL 0)
      message(STATUS "Made Wine's prefix ${WINEPREFIX}")
    endif()
  endif()
  if(NOT state STREQUAL "whole")
    wine_prefix_refusal(refusal "${WINEPREFIX}" ${state})
    message(FATAL_ERROR "${refusal}")
  endif()

  # A server that stays up 60 s after the last program; where one is up
  # already (another run's, or the user's own), this ends with 2 and says
  # nothing, and that one serves. Then one program runs, so that no case
  # waits for the server or hangs on one that no longer answers (its first
  # program stopped while it started Wine's services, say). That first
  # program starts the services, which keep its standard streams: they get
  # /dev/null, or a file, which no test waits on.
  wine_command(wine "${WINEPREFIX}")
  execute_process(COMMAND env "WINEPREFIX=${WINEPREFIX}" "${WINESERVER}" -p60
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE "${log}" RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status MATCHES "^[02]$")
    wine_failed("Wine's server does not start for ${WINEPREFIX}")
  endif()
  execute_process(COMMAND ${wine} cmd /c exit
    INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    set(end "WINEPREFIX=${WINEPREFIX} ${WINESERVER} -k")
    wine_failed("Wine runs no program in ${WINEPREFIX}; where its server no longer answers, end it (${end}) and run the tests again")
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
# here needs. Newer Wine has only the loader wine.
set(wine_prefix "")
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT WINE OR NOT WINESERVER)
  return()
endif()
# A Wine that does not run here says why; that is not a missing Wine. Wine
# refuses a HOME that is not an absolute path only without a WINEPREFIX,
# which the tests always give it.
execute_process(COMMAND env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "${WINE}" --version
  OUTPUT_VARIABLE wine_version ERROR_VARIABLE wine_error OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT wine_version MATCHES "^wine-")
  message(FATAL_ERROR "Wine, ${WINE}, does not run here (${status}): ${wine_error}"
    "Mend that, or configure without the Windows tests (-DSUM_AND_ID_WINDOWS_LEG=OFF in a "
    "native build, -DBUILD_TESTING=OFF in a Windows one)")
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
