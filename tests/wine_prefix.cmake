# Wine's prefix and server for the tests, which every build tree shares.
#
#   cmake -DACTION=setup|cleanup|stop -DEMULATOR=<env ... WINEPREFIX=<prefix> ... wine>
#         -DPREFIX=<prefix> -DWINESERVER=<wineserver> -DRUN=<build tree>
#         -P wine_prefix.cmake
#
# setup, before a run's cases: makes the prefix if it is not there yet, whole
# or not at all (made beside its place, left once Wine's server has ended and
# written the registry, then renamed into place), records the run, and starts
# a server that stays up, so that no case waits for it to start again.
# cleanup, after the cases: forgets the run and, when no other run is left,
# ends the server in the background (stop), so that the run ends at once.
# Everything happens under one lock, beside the prefix.

cmake_minimum_required(VERSION 3.25)

cmake_path(GET PREFIX PARENT_PATH parent)
set(runs "${PREFIX}.runs")
file(MAKE_DIRECTORY "${parent}" "${runs}")
file(LOCK "${PREFIX}.lock" TIMEOUT 600)

# The other runs that use the server: a run that was killed, and so never
# cleaned up, counts for an hour.
function(live_runs result)
  file(GLOB listed "${runs}/*")
  string(TIMESTAMP now "%s" UTC)
  set(live "")
  foreach(run IN LISTS listed)
    file(TIMESTAMP "${run}" since "%s" UTC)
    math(EXPR age "${now} - ${since}")
    if(age LESS 3600)
      list(APPEND live "${run}")
    else()
      file(REMOVE "${run}")
    endif()
  endforeach()
  set(${result} "${live}" PARENT_SCOPE)
endfunction()

string(MD5 run "${RUN}")

if(ACTION STREQUAL "cleanup")
  file(REMOVE "${runs}/${run}")
  live_runs(live)
  if(NOT live)
    execute_process(COMMAND sh -c [["$0" "$@" > /dev/null 2>&1 &]] "${CMAKE_COMMAND}"
      -DACTION=stop "-DEMULATOR=${EMULATOR}" -DPREFIX=${PREFIX} -DWINESERVER=${WINESERVER}
      -DRUN=${RUN} -P "${CMAKE_CURRENT_LIST_FILE}")
  endif()
  return()
elseif(ACTION STREQUAL "stop")
  live_runs(live)
  if(NOT live) # else a run started since the cleanup
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${PREFIX}" "${WINESERVER}" -k
      OUTPUT_QUIET ERROR_QUIET)
  endif()
  return()
elseif(NOT ACTION STREQUAL "setup")
  message(FATAL_ERROR "unknown ACTION '${ACTION}'")
endif()

# A prefix is whole once Wine has written its registry. A folder that holds
# anything else is not Wine's to fill, nor the tests' to remove.
if(NOT EXISTS "${PREFIX}/system.reg")
  file(GLOB held LIST_DIRECTORIES true "${PREFIX}/*" "${PREFIX}/.*")
  if(held)
    message(FATAL_ERROR "${PREFIX} holds files but is no complete Wine prefix (it has no "
      "system.reg): name an empty or a new folder with -DWINEPREFIX, or remove this one")
  endif()

  # What a run that was stopped half way left behind.
  set(new "${PREFIX}.new")
  if(EXISTS "${new}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${new}" "${WINESERVER}" -k
      OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE_RECURSE "${new}")
  endif()

  set(make ${EMULATOR})
  list(TRANSFORM make REPLACE "^WINEPREFIX=.*" "WINEPREFIX=${new}")
  execute_process(COMMAND ${make} wineboot --init
    OUTPUT_FILE "${PREFIX}.log" ERROR_FILE "${PREFIX}.log" RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${new}" "${WINESERVER}" -w
      RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0 OR NOT EXISTS "${new}/system.reg")
    message(FATAL_ERROR "Wine could not make its prefix in ${new} (${status}); see ${PREFIX}.log")
  endif()
  file(RENAME "${new}" "${PREFIX}")
  file(REMOVE "${PREFIX}.log")
  message(STATUS "Made Wine's prefix ${PREFIX}")
endif()

file(TOUCH "${runs}/${run}")
# Fails, harmlessly, where a server is already up: another run's. The server
# goes on in the background, so it gets no pipe that this script would wait on.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${PREFIX}" "${WINESERVER}" -p
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
