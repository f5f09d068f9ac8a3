# Finds Wine and names the prefix that the tests run Windows programs in:
# wine_prefix; wine_unfinished, the marker that it holds while the tests make
# it; and wine_setup, the folder for the tests' own files about it (its lock
# and the log of its making), which never go beside the prefix.
# Read by the mingw-w64 toolchain and by the Windows leg of a native build.
#
# Debian's wine64 package installs only the loader and the server, outside
# PATH; its wine package adds a wrapper that asks for wine32, which nothing
# here needs. Newer Wine has only the loader wine.
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT WINE OR NOT WINESERVER)
  return()
endif()

# A Wine prefix holds some 700 MB of DLLs and takes seconds to make, so every
# build tree shares one, made by the tests on first use: a folder per Wine
# version in the user's cache folder, or in the build tree where there is no
# home folder. The user's own ~/.wine is never used. A relative WINEPREFIX
# given on the command line is taken from the current directory.
set(WINEPREFIX "" CACHE PATH
  "Wine prefix for the tests; empty: one per Wine version in the user's cache folder")
if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(wine_cache "$ENV{XDG_CACHE_HOME}/sum_and_id")
elseif(IS_DIRECTORY "$ENV{HOME}")
  set(wine_cache "$ENV{HOME}/.cache/sum_and_id")
else()
  set(wine_cache "${CMAKE_BINARY_DIR}/wine")
endif()
set(wine_setup "${wine_cache}/wine-setup")
if(WINEPREFIX)
  set(wine_prefix "${WINEPREFIX}")
else()
  execute_process(COMMAND "${WINE}" --version
    OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  # "wine-8.0 (Debian 8.0~repack-4)" names the folder wine-8.0-Debian-8.0~repack-4.
  string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
  string(REGEX REPLACE "^-|-$" "" wine_version "${wine_version}")
  set(wine_prefix "${wine_cache}/${wine_version}")
endif()
set(wine_unfinished "${wine_prefix}/.sum_and_id-unfinished")
