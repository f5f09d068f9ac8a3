# The tests' Wine. Included at configure (by the mingw-w64 toolchain, and by
# a native build for its Windows leg), it finds Wine and sets WINE,
# WINESERVER, wine_cache, wine_prefix (empty without Wine) and wine_emulator,
# the command that runs a Windows program; a tree whose tests run Windows
# programs then calls wine_tests(). Run as a script before the cases,
# it makes the prefix if there is none yet and starts its server:
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DPREFIX=<prefix>
#         -DSCRATCH=<folder> -P wine.cmake
#
# Every build tree shares one prefix (some 700 MB) in sum_and_id of the
# user's cache folder, named after the Wine version; it is made in "making"
# there and renamed into place once whole.

# Wine decodes the program's UTF-8 file name in the locale's character set,
# so it gets a UTF-8 locale whatever the caller's is, and none of the
# caller's Wine settings (WINEARCH=win32 makes a prefix that runs no 64-bit
# program). It prints no debug channels, offers no Mono or Gecko install,
# runs no menu builder, which would write menu entries and file types into
# the user's home, and keeps fontconfig's cache in the prefix.
function(wine_command result prefix)
  set(${result} env -u WINEARCH -u WINESERVER -u WINELOADER -u WINEDLLPATH LC_ALL=C.UTF-8
    WINEPREFIX=${prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
    XDG_CACHE_HOME=${prefix}/cache ${WINE} PARENT_SCOPE)
endfunction()

# wine_tests(<tree> <option without these tests>), at configure in a tree
# whose tests run the program under Wine: stops on a path that Wine or the
# tests cannot take (refused_character() is refused_paths.cmake's), and
# names the prefix. A ';' or a bracket without its pair in the folder of
# Wine's prefix would split its path in the tests' lists, which then write
# beside it. Wine starts a program whose folder's Windows path is longer
# than 259 characters (Z:, the path, a '\') in the Windows folder instead;
# the cases run in tests/scratch/<case>/, one deeper for other_directory.
function(wine_tests tree option)
  refused_character(character "${wine_cache}" ";")
  if(character)
    message(FATAL_ERROR "The folder for the tests' Wine, ${wine_cache}, holds ${character}, "
      "which the tests cannot take: set XDG_CACHE_HOME to another folder, or configure "
      "without the Windows tests (${option})")
  endif()
  # Characters, not bytes: a UTF-8 character's later bytes are 80 to BF.
  set(deepest "${tree}/tests/scratch/other_directory/directory")
  string(HEX "${deepest}" bytes)
  string(REGEX MATCHALL ".." bytes "${bytes}")
  list(FILTER bytes EXCLUDE REGEX "^[89ab]")
  list(LENGTH bytes length)
  if(length GREATER 256)
    math(EXPR over "${length} - 256")
    message(FATAL_ERROR "Wine cannot run the program in a folder whose path is longer than 256 "
      "characters, and the tests run it in ${deepest}, ${length} characters long: build in "
      "a folder whose path is shorter by ${over}, or without the Windows tests (${option})")
  endif()
  if(IS_DIRECTORY "${wine_prefix}")
    message(STATUS "Wine prefix for the tests: ${wine_prefix}")
  else()
    message(STATUS "Wine prefix for the tests: ${wine_prefix}; the first test run makes it "
      "(about 700 MB, about 20 s)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  foreach(tool IN ITEMS "${WINE}" "${WINESERVER}")
    if(NOT EXISTS "${tool}")
      message(FATAL_ERROR "Wine's ${tool}, which configure found, is not there any more: "
        "configure again, which then finds Wine or skips the Windows tests")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${SCRATCH}")
  set(log "${SCRATCH}/wine.log")
  macro(wine_failed what)
    file(READ "${log}" words)
    message(FATAL_ERROR "${what} (${status}). Wine says:\n${words}")
  endmacro()

  cmake_path(GET PREFIX PARENT_PATH cache)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${cache}"
    ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The tests cannot write their Wine's folder ${cache} (${error}): "
      "set XDG_CACHE_HOME to a folder that they can write")
  endif()
  # One run at a time makes the prefix; the others wait for it, then use it.
  file(LOCK "${cache}/lock" GUARD PROCESS TIMEOUT 600)
  if(NOT IS_DIRECTORY "${PREFIX}")
    set(new "${cache}/making")
    wine_command(wine "${new}")
    # A making that was stopped may have left its server running.
    execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE_RECURSE "${new}")
    file(MAKE_DIRECTORY "${new}")
    execute_process(COMMAND ${wine} wineboot --init
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 300)
    if(status EQUAL 0)
      # The menu builder stays off in this prefix for every program.
      execute_process(COMMAND ${wine} reg add "HKCU\\Software\\Wine\\DllOverrides"
          /v winemenubuilder.exe /t REG_SZ /d "" /f
        OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 120)
    endif()
    if(status EQUAL 0)
      # Wine writes the registry when its server ends.
      execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -w
        RESULT_VARIABLE status TIMEOUT 120)
    endif()
    # Whole: the registry, with the menu builder off, and the system folder.
    # On a full disk Wine leaves a registry file out and says nothing.
    set(user_registry "")
    if(EXISTS "${new}/user.reg")
      file(READ "${new}/user.reg" user_registry)
    endif()
    string(FIND "${user_registry}" "\n\"winemenubuilder.exe\"=\"\"\n" menu_builder_off)
    if(NOT status EQUAL 0 OR menu_builder_off LESS 0 OR NOT EXISTS "${new}/system.reg"
        OR NOT EXISTS "${new}/userdef.reg"
        OR NOT EXISTS "${new}/drive_c/windows/system32/kernel32.dll")
      file(REMOVE_RECURSE "${new}")
      wine_failed("Wine could not make its prefix in ${new} (it takes about 700 MB)")
    endif()
    file(RENAME "${new}" "${PREFIX}")
    message(STATUS "Made Wine's prefix ${PREFIX}")
    # The prefixes of earlier Wine versions go. ls, as file(GLOB) would read
    # brackets in the folder's path as a pattern.
    execute_process(COMMAND ls -A WORKING_DIRECTORY "${cache}" OUTPUT_VARIABLE entries)
    string(REGEX MATCHALL "[^\n]+" entries "${entries}")
    cmake_path(GET PREFIX FILENAME current)
    list(REMOVE_ITEM entries lock "${current}")
    foreach(entry IN LISTS entries)
      execute_process(COMMAND env "WINEPREFIX=${cache}/${entry}" "${WINESERVER}" -k
        OUTPUT_QUIET ERROR_QUIET)
      file(REMOVE_RECURSE "${cache}/${entry}")
      message(STATUS "Removed an earlier Wine's prefix ${cache}/${entry}")
    endforeach()
  endif()
  file(LOCK "${cache}/lock" RELEASE)

  # A server that stays up 60 s after the last program; where one is up
  # already, this ends with 2 and that one serves. Then one program runs, so
  # that no case waits for the server to start, or hangs on one that no
  # longer answers. It starts Wine's services, which keep its standard
  # streams: they get /dev/null, or a file, which no test waits on.
  wine_command(wine "${PREFIX}")
  execute_process(COMMAND env "WINEPREFIX=${PREFIX}" "${WINESERVER}" -p60
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE "${log}" RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status MATCHES "^[02]$")
    wine_failed("Wine's server does not start for ${PREFIX}")
  endif()
  execute_process(COMMAND ${wine} cmd /c exit
    INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    string(CONCAT why "Wine runs no program in ${PREFIX}; where its server no longer answers, "
      "end it (WINEPREFIX=${PREFIX} ${WINESERVER} -k) and run the tests again; where the "
      "prefix is damaged, remove it, and the next run makes it anew")
    wine_failed("${why}")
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
# A Wine that does not run here says why. Wine refuses a HOME that is not an
# absolute path only without a WINEPREFIX, which the tests always give it.
wine_command(wine "${CMAKE_BINARY_DIR}/wine")
execute_process(COMMAND ${wine} --version
  OUTPUT_VARIABLE wine_version ERROR_VARIABLE wine_error OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT wine_version MATCHES "^wine-")
  message(FATAL_ERROR "Wine, ${WINE}, does not run here (${status}): ${wine_error}"
    "Mend that, or configure without the Windows tests (-DSUM_AND_ID_WINDOWS_LEG=OFF in a "
    "native build, -DBUILD_TESTING=OFF in a Windows one)")
endif()

if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(wine_cache "$ENV{XDG_CACHE_HOME}/sum_and_id")
elseif(IS_DIRECTORY "$ENV{HOME}")
  set(wine_cache "$ENV{HOME}/.cache/sum_and_id")
else()
  set(wine_cache "${CMAKE_BINARY_DIR}/wine")
endif()
# "wine-8.0 (Debian 8.0~repack-4)" names the prefix wine-8.0-Debian-8.0~repack-4.
string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
string(REGEX REPLACE "^-|-$" "" wine_version "${wine_version}")
set(wine_prefix "${wine_cache}/${wine_version}")
wine_command(wine_emulator "${wine_prefix}")
