# Builds for Windows x86-64 with the mingw-w64 cross compiler and runs what it
# builds under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the tests; without it the build still works and the tests that run
# the program are skipped. Debian's wine64 package installs only the loader
# and the server, outside PATH; its wine package adds a wrapper that asks for
# wine32, which nothing here needs. Newer Wine has only the loader wine.
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
if(NOT WINE OR NOT WINESERVER)
  return()
endif()

# A Wine prefix holds some 700 MB of DLLs and takes seconds to make, so every
# build tree shares one, made by the tests on first use: a folder per Wine
# version in the user's cache folder, or in the build tree where there is no
# home folder. The user's own ~/.wine is never used.
set(WINEPREFIX "" CACHE PATH
  "Wine prefix for the tests; empty: one per Wine version in the user's cache folder")
if(WINEPREFIX)
  set(wine_prefix "${WINEPREFIX}")
else()
  execute_process(COMMAND "${WINE}" --version
    OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  # "wine-8.0 (Debian 8.0~repack-4)" names the folder wine-8.0-Debian-8.0~repack-4.
  string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
  string(REGEX REPLACE "^-|-$" "" wine_version "${wine_version}")
  if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(wine_prefix "$ENV{XDG_CACHE_HOME}/sum_and_id/${wine_version}")
  elseif(IS_DIRECTORY "$ENV{HOME}")
    set(wine_prefix "$ENV{HOME}/.cache/sum_and_id/${wine_version}")
  else()
    set(wine_prefix "${CMAKE_BINARY_DIR}/wine")
  endif()
endif()

# Wine decodes the program's UTF-8 file name in the locale's character set, so
# it gets a UTF-8 locale whatever the caller's is. It prints no debug channels,
# offers no Mono or Gecko install when it makes the prefix, and runs no menu
# builder, which would write menu entries and file types into the user's home.
include(${CMAKE_CURRENT_LIST_DIR}/utf8_locale.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env LC_ALL=${utf8_locale} WINEPREFIX=${wine_prefix} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
    ${WINE})
