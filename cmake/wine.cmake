# The tests' Wine. Included at configure (by the mingw-w64 toolchain, and by
# a native build for its Windows leg), it finds Wine and sets WINE,
# WINESERVER, wine_cache, wine_prefix (empty without Wine) and wine_emulator,
# the command that runs a Windows program; a tree whose tests run Windows
# programs then calls claim_wine_cache(). Run as a script before the cases,
# it makes the prefix if there is none yet and starts its server:
#
#   cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DPREFIX=<prefix>
#         -DSCRATCH=<folder> -P wine.cmake
#
# Every build tree shares one prefix per Wine version (some 700 MB), in a
# folder that is the tests' own, and they write nothing outside it; it is
# made in "making" there and renamed into place once whole.

set(wine_tag_text "Signature: 8a477f597d28d172789f06886806bc55
# This file is a cache directory tag: sum_and_id's tests keep their Wine here.
")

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

# claim_wine_cache(<option without the Windows tests>), at configure in a
# tree whose tests run Windows programs: takes the folder for the tests'
# own, marked with a cache directory tag, where it is the default one, or
# new, empty or already theirs; anything else stops configure.
function(claim_wine_cache option)
  set(tag "${wine_cache}/CACHEDIR.TAG")
  set(theirs OFF)
  if(EXISTS "${tag}")
    file(READ "${tag}" text)
    if(text STREQUAL wine_tag_text)
      set(theirs ON)
    endif()
  endif()
  set(way_out "name another with -DSUM_AND_ID_WINE_CACHE")
  if(NOT SUM_AND_ID_WINE_CACHE)
    set(way_out "set XDG_CACHE_HOME, or name another folder with -DSUM_AND_ID_WINE_CACHE")
  elseif(NOT theirs AND (EXISTS "${wine_cache}" OR IS_DIRECTORY "${wine_cache}"))
    # A folder that cannot be read does not EXIST for CMake, and file(GLOB)
    # lists nothing in it: ls says so.
    execute_process(COMMAND ls -A "${wine_cache}" OUTPUT_VARIABLE entries
      RESULT_VARIABLE status ERROR_QUIET)
    if(NOT IS_DIRECTORY "${wine_cache}" OR NOT status EQUAL 0 OR entries)
      message(FATAL_ERROR "The folder for the tests' Wine, ${wine_cache}, is a file, or holds "
        "what the tests did not make there (another Wine prefix, other files), which they "
        "leave as it is: name a new or an empty folder with -DSUM_AND_ID_WINE_CACHE, or "
        "configure without the Windows tests (${option})")
    endif()
  endif()
  set(error "")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${wine_cache}"
    ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(status EQUAL 0 AND NOT theirs)
    # A write that fills the disk still ends with 0: the tag is read back.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "${wine_tag_text}"
      OUTPUT_FILE "${tag}" ERROR_VARIABLE error RESULT_VARIABLE status)
    if(status EQUAL 0)
      file(READ "${tag}" text)
      if(NOT text STREQUAL wine_tag_text)
        file(REMOVE "${tag}")
        set(status "its tag ${tag} was not written whole: the disk is full")
      endif()
    endif()
  endif()
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${wine_cache}/lock"
      ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    if(NOT error)
      set(error "${status}")
    endif()
    message(FATAL_ERROR "The tests cannot write their Wine's folder ${wine_cache} (${error}): "
      "${way_out}, or configure without the Windows tests (${option})")
  endif()
  if(IS_DIRECTORY "${wine_prefix}")
    message(STATUS "Wine prefix for the tests: ${wine_prefix}")
  else()
    message(STATUS "Wine prefix for the tests: ${wine_prefix}; "
      "the first test run makes it (about 700 MB, about 20 s)")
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
  file(MAKE_DIRECTORY "${SCRATCH}")
  set(log "${SCRATCH}/wine.log")
  # Wine's own words, where it fails, from its log.
  macro(wine_failed what)
    file(READ "${log}" words)
    message(FATAL_ERROR "${what} (${status}). Wine says:\n${words}")
  endmacro()

  # One run at a time makes the prefix; the others wait for it, then use it.
  cmake_path(GET PREFIX PARENT_PATH cache)
  file(LOCK "${cache}/lock" GUARD PROCESS TIMEOUT 600)
  if(NOT IS_DIRECTORY "${PREFIX}")
    set(new "${cache}/making")
    wine_command(wine "${new}")
    # A making that was stopped may have left its server running; a link
    # there is not the tests' own, and is removed, not followed.
    if(IS_SYMLINK "${new}")
      file(REMOVE "${new}")
    endif()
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
    # Whole: the registry, with the menu builder off, and the system folder.
    # Wine says nothing when a full disk leaves out a registry file, and
    # frees what it was writing: a disk without 16 MB left is full.
    set(user_registry "")
    if(EXISTS "${new}/user.reg")
      file(READ "${new}/user.reg" user_registry)
    endif()
    string(FIND "${user_registry}" "\n\"winemenubuilder.exe\"=\"\"\n" menu_builder_off)
    if(NOT status EQUAL 0 OR menu_builder_off LESS 0 OR NOT EXISTS "${new}/system.reg"
        OR NOT EXISTS "${new}/userdef.reg"
        OR NOT EXISTS "${new}/drive_c/windows/system32/kernel32.dll")
      execute_process(COMMAND head -c 16777216 /dev/zero
        OUTPUT_FILE "${new}/space" ERROR_VARIABLE full ERROR_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE no_space)
      file(REMOVE_RECURSE "${new}")
      if(no_space)
        message(FATAL_ERROR "Wine could not make its prefix in ${new}: the disk is full "
          "(${full}); the prefix takes about 700 MB")
      endif()
      wine_failed("Wine could not make its prefix in ${new}")
    endif()
    file(RENAME "${new}" "${PREFIX}")
    message(STATUS "Made Wine's prefix ${PREFIX}")
  endif()
  file(LOCK "${cache}/lock" RELEASE)

  # A server that stays up 60 s after the last program; where one is up
  # already (another run's, or the user's own), this ends with 2 and says
  # nothing, and that one serves. Then one program runs, so that no case
  # waits for the server or hangs on one that no longer answers (its first
  # program stopped while it started Wine's services, say). That first
  # program starts the services, which keep its standard streams: they get
  # /dev/null, or a file, which no test waits on.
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
    set(end "WINEPREFIX=${PREFIX} ${WINESERVER} -k")
    string(CONCAT why "Wine runs no program in ${PREFIX}; where its server no longer answers, "
      "end it (${end}) and run the tests again; where the prefix is damaged, remove it, and "
      "the next run makes it anew")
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

# A relative folder given on the command line is taken from the current
# directory, or, given as a PATH, from the build tree.
set(SUM_AND_ID_WINE_CACHE "" CACHE PATH
  "The tests' own folder for their Wine prefixes; empty: sum_and_id in the user's cache folder")
# The version before named the prefix itself with WINEPREFIX.
if(DEFINED CACHE{WINEPREFIX})
  message(FATAL_ERROR "WINEPREFIX=$CACHE{WINEPREFIX} names no folder for the tests any more: "
    "name the folder that holds their Wine prefixes with -UWINEPREFIX "
    "-DSUM_AND_ID_WINE_CACHE=<folder>, or leave it out for the user's cache folder")
endif()
if(SUM_AND_ID_WINE_CACHE)
  cmake_path(ABSOLUTE_PATH SUM_AND_ID_WINE_CACHE BASE_DIRECTORY "${CMAKE_BINARY_DIR}"
    OUTPUT_VARIABLE wine_cache)
elseif(IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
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
