# Usage: cmake -DWINE= -DWINESERVER= -DPREFIX= -DSETTINGS= -DSCRATCH= -P wine_prefix.cmake
# The cases' Wine: makes the prefix where there is none, in "making" beside it under a
# lock, renamed once whole; removes earlier Wines' prefixes; starts the server.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${SCRATCH}")
set(log "${SCRATCH}/wine.log")
function(wine_failed)
  file(READ "${log}" words)
  string(CONCAT why ${ARGV})
  message(FATAL_ERROR "${why} (${status}). Wine says:\n${words}")
endfunction()

cmake_path(GET PREFIX PARENT_PATH cache)
execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${cache}"
  ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The tests cannot write their Wine's folder ${cache} (${error}): "
    "set XDG_CACHE_HOME to a folder that they can write")
endif()
file(LOCK "${cache}/lock" GUARD PROCESS TIMEOUT 600)
if(NOT IS_DIRECTORY "${PREFIX}")
  set(new "${cache}/making")
  set(wine env ${SETTINGS} "WINEPREFIX=${new}" "XDG_CACHE_HOME=${new}/cache" "${WINE}")
  # A making that was stopped may have left its server running.
  execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE_RECURSE "${new}")
  execute_process(COMMAND ${wine} wineboot --init
    OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 300)
  if(status EQUAL 0) # the menu builder off for every program
    execute_process(COMMAND ${wine} reg add "HKCU\\Software\\Wine\\DllOverrides"
        /v winemenubuilder.exe /t REG_SZ /d "" /f
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 120)
  endif()
  if(status EQUAL 0) # Wine writes the registry as its server ends
    execute_process(COMMAND env "WINEPREFIX=${new}" "${WINESERVER}" -w
      RESULT_VARIABLE status TIMEOUT 120)
  endif()
  # Whole: on a full disk Wine leaves a registry file out and says nothing.
  set(menu_builder_off "")
  if(EXISTS "${new}/user.reg")
    file(STRINGS "${new}/user.reg" menu_builder_off REGEX [[^"winemenubuilder.exe"=""$]])
  endif()
  if(NOT status EQUAL 0 OR NOT menu_builder_off OR NOT EXISTS "${new}/system.reg"
      OR NOT EXISTS "${new}/userdef.reg" OR NOT EXISTS "${new}/drive_c/windows/system32/kernel32.dll")
    file(REMOVE_RECURSE "${new}")
    wine_failed("Wine could not make its prefix in ${new} (it takes about 700 MB)")
  endif()
  file(RENAME "${new}" "${PREFIX}")
  message(STATUS "Made Wine's prefix ${PREFIX}")
  # ls, as file(GLOB) reads brackets in the folder's path as a pattern.
  cmake_path(GET PREFIX FILENAME current)
  execute_process(COMMAND ls -A -I lock -I "${current}" WORKING_DIRECTORY "${cache}"
    OUTPUT_VARIABLE entries)
  string(REGEX MATCHALL "[^\n]+" entries "${entries}")
  foreach(entry IN LISTS entries)
    execute_process(COMMAND env "WINEPREFIX=${cache}/${entry}" "${WINESERVER}" -k ERROR_QUIET)
    file(REMOVE_RECURSE "${cache}/${entry}")
    message(STATUS "Removed an earlier Wine's prefix ${cache}/${entry}")
  endforeach()
endif()
file(LOCK "${cache}/lock" RELEASE)

# A server that stays up 60 s after the last program (2: one is up), then a
# program, so that no case waits for it. Wine's services keep the standard
# streams of the first program: files, which no test waits on.
execute_process(COMMAND env "WINEPREFIX=${PREFIX}" "${WINESERVER}" -p60
  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE "${log}" RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status MATCHES "^[02]$")
  wine_failed("Wine's server does not start for ${PREFIX}")
endif()
execute_process(COMMAND env ${SETTINGS} "WINEPREFIX=${PREFIX}" "XDG_CACHE_HOME=${PREFIX}/cache"
    "${WINE}" cmd /c exit
  INPUT_FILE /dev/null OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  wine_failed("Wine runs no program in ${PREFIX}; where its server no longer answers, end it "
    "(WINEPREFIX=${PREFIX} ${WINESERVER} -k) and run the tests again; where the prefix is "
    "damaged, remove it, and the next run makes it anew")
endif()
