# The tests' Wine: WINE, WINESERVER, wine_settings, wine_prefix (empty without Wine; the
# first test run makes it, tests/wine_prefix.cmake) and wine_emulator, which runs a program
# there. Debian's wine64 puts the loader, the server and the preloader outside PATH. Without
# the preloader, which Debian packages apart, one start in some 7000 ends with status 1 and
# no word: "failed to map the shared user data" (WINEDEBUG=err+all WINELOADERNOEXEC=1 wine64).
find_program(WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER wineserver PATHS /usr/lib/wine)
find_program(WINE_PRELOADER NAMES wine64-preloader wine-preloader PATHS /usr/lib/wine)
set(wine_prefix "")
if(NOT WINE OR NOT WINESERVER OR NOT WINE_PRELOADER)
  return()
endif()

# None of the caller's Wine settings (WINEARCH=win32 runs no 64-bit program), a UTF-8
# locale for the program's name, a TMPDIR that is set, where programs find the server (a
# cleared environment's would start another on the prefix, in /tmp), no debug channels, no
# Mono, Gecko or menu builder (which writes into the home); WINEPREFIX and XDG_CACHE_HOME
# follow. Debian 13's Wine 10.0 aborts wherever TMPDIR is set (TMPDIR=/tmp wineserver -k).
set(temporary $ENV{TMPDIR})
list(TRANSFORM temporary PREPEND TMPDIR=)
set(wine_settings -u WINEARCH -u WINESERVER -u WINELOADER -u WINEDLLPATH -u WINELOADERNOEXEC
  LC_ALL=C.UTF-8 ${temporary} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=)
execute_process(COMMAND env ${wine_settings} WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${WINE} --version
  OUTPUT_VARIABLE wine_version ERROR_VARIABLE wine_error OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT wine_version MATCHES "^wine-")
  message(FATAL_ERROR "Wine, ${WINE}, does not run here (${status}): ${wine_error}Mend that, or "
    "configure without the Windows tests (-DSUM_AND_ID_WINDOWS_LEG=OFF, or -DBUILD_TESTING=OFF)")
endif()

# One prefix (some 700 MB) for every tree, named by the version: wine-8.0-Debian-8.0~repack-4.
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

# wine_tests(<tree> <option without these tests>) stops on a path that the
# tests' lists (a ';', an unpaired bracket) or Wine cannot take: Wine runs a
# program whose folder's Windows path passes 259 characters in C:\windows.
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
