# Finds Wine and names the prefix that the tests run Windows programs in:
# wine_prefix; wine_unfinished, the marker that it holds while the tests make
# it; and wine_setup, the folder for the tests' own files about it (its lock,
# and the log of a making that failed), which never go beside the prefix.
# Read by the mingw-w64 toolchain and by the Windows leg of a native build,
# which passes the leg its own WINEPREFIX and SUM_AND_ID_WINE_SETUP.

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

# A Wine prefix holds some 700 MB of DLLs and takes seconds to make, so every
# build tree shares one, made by the tests on first use: a folder per Wine
# version in the user's cache folder, or in the build tree where there is no
# home folder, where the lock goes beside it. The user's own ~/.wine is never
# used. A relative WINEPREFIX given on the command line is taken from the
# current directory.
set(WINEPREFIX "" CACHE PATH
  "Wine prefix for the tests; empty: one per Wine version in the user's cache folder")
if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(wine_cache "$ENV{XDG_CACHE_HOME}/sum_and_id")
elseif(IS_DIRECTORY "$ENV{HOME}")
  set(wine_cache "$ENV{HOME}/.cache/sum_and_id")
else()
  set(wine_cache "${CMAKE_BINARY_DIR}/wine")
endif()
if(SUM_AND_ID_WINE_SETUP)
  set(wine_setup "${SUM_AND_ID_WINE_SETUP}")
else()
  set(wine_setup "${wine_cache}/wine-setup")
endif()
if(WINEPREFIX)
  set(wine_prefix "${WINEPREFIX}")
else()
  # "wine-8.0 (Debian 8.0~repack-4)" names the folder wine-8.0-Debian-8.0~repack-4.
  string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
  string(REGEX REPLACE "^-|-$" "" wine_version "${wine_version}")
  set(wine_prefix "${wine_cache}/${wine_version}")
endif()
# The tests hand the path on in CMake lists and command lines, which a ';',
# a newline or a quote would split or end; a file is no folder.
if(wine_prefix MATCHES "([;\n\"])")
  set(character "'${CMAKE_MATCH_1}'")
  if(CMAKE_MATCH_1 STREQUAL "\n")
    set(character "a newline")
  endif()
  message(FATAL_ERROR "The Wine prefix for the tests, ${wine_prefix}, holds ${character}, "
    "which the tests cannot pass on: name another folder with -DWINEPREFIX")
endif()
if(EXISTS "${wine_prefix}" AND NOT IS_DIRECTORY "${wine_prefix}")
  message(FATAL_ERROR "The Wine prefix for the tests, ${wine_prefix}, is a file: "
    "name a folder with -DWINEPREFIX")
endif()
set(wine_unfinished "${wine_prefix}/.sum_and_id-unfinished")
