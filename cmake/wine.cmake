# The tests' Wine, found at configure (by the mingw-w64 toolchain, and for a
# native build's Windows leg): WINE, WINESERVER, wine_settings, wine_prefix
# (empty without Wine) and wine_emulator, which runs a Windows program there.
# tests/wine_prefix.cmake makes the prefix at the first test run.

# Debian's wine64 installs the loader and the server outside PATH; newer Wine
# has only the loader wine.
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
set(wine_prefix "")
if(NOT WINE OR NOT WINESERVER)
  return()
endif()

# None of the caller's Wine settings (WINEARCH=win32 runs no 64-bit program),
# a UTF-8 locale for the program's name, no debug channels, no Mono, Gecko
# or menu builder (which writes into the home); WINEPREFIX and
# XDG_CACHE_HOME, for fontconfig's cache, follow.
set(wine_settings -u WINEARCH -u WINESERVER -u WINELOADER -u WINEDLLPATH LC_ALL=C.UTF-8
  WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=)
execute_process(COMMAND env ${wine_settings} WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${WINE} --version
  OUTPUT_VARIABLE wine_version ERROR_VARIABLE wine_error OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT wine_version MATCHES "^wine-")
  message(FATAL_ERROR "Wine, ${WINE}, does not run here (${status}): ${wine_error}"
    "Mend that, or configure without the Windows tests (-DSUM_AND_ID_WINDOWS_LEG=OFF in a "
    "native build, -DBUILD_TESTING=OFF in a Windows one)")
endif()

# One prefix (some 700 MB) for every build tree, named after the Wine version:
# "wine-8.0 (Debian 8.0~repack-4)" names it wine-8.0-Debian-8.0~repack-4.
if(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
  set(wine_cache "$ENV{XDG_CACHE_HOME}/sum_and_id")
elseif(IS_DIRECTORY "$ENV{HOME}")
  set(wine_cache "$ENV{HOME}/.cache/sum_and_id")
else()
  set(wine_cache "${CMAKE_BINARY_DIR}/wine")
endif()
string(REGEX REPLACE "[^A-Za-z0-9.~+-]+" "-" wine_version "${wine_version}")
string(REGEX REPLACE "-$" "" wine_version "${wine_version}")
set(wine_prefix "${wine_cache}/${wine_version}")
set(wine_emulator env ${wine_settings} WINEPREFIX=${wine_prefix} XDG_CACHE_HOME=${wine_prefix}/cache
  ${WINE})

# wine_tests(<tree> <option without these tests>), in a tree whose tests run
# the program under Wine, stops on a path that Wine or the tests cannot
# take. A ';' or an unpaired bracket in the cache folder splits it in the
# tests' lists. Wine runs a program whose folder's Windows path (Z:, the
# path, a '\') passes 259 characters in the Windows folder instead.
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
  message(STATUS "Wine prefix for the tests: ${wine_prefix}")
endfunction()
