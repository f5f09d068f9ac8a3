# Builds for Windows x86-64 with the mingw-w64 cross compiler and runs what it
# builds under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# A native build's Windows leg names the compiler that it found, by its path.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the tests; without it the build still works and the tests that run
# the program are skipped.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
if(NOT wine_prefix)
  return()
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
