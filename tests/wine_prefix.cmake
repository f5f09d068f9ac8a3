# Before a run's cases: makes Wine's prefix for the tests if it is not whole
# yet, and brings its server up, so that no case waits for Wine to start.
#
#   cmake -DEMULATOR=<env ... WINEPREFIX=<prefix> ... wine> -DPREFIX=<prefix>
#         -DWINESERVER=<wineserver> -DMARKER=<file in the prefix> -DSETUP=<folder>
#         -P wine_prefix.cmake
#
# A folder is a whole prefix once Wine has written its registry (system.reg)
# into it, and is the tests' own while it holds their MARKER, which it gets
# before Wine writes anything into it and loses once it is whole. So a new or
# empty folder is made into a prefix, the rest of a making that was stopped
# half way is made anew, and a folder that holds anything else is left as it
# is and stops the tests. The lock that the runs of every build tree take,
# and the log of the making, are in SETUP, named after the prefix's path.
#
# It ends no server but that of a making that was stopped, in a folder that
# is the tests' own; the server it starts ends by itself a minute after the
# last Wine program, whoever ran it.

cmake_minimum_required(VERSION 3.25)

# Wine may have been removed since configure found it.
list(GET EMULATOR -1 wine)
foreach(tool IN ITEMS "${wine}" "${WINESERVER}")
  if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "Wine's ${tool}, which configure found, is not there any more: "
      "configure again, which then finds Wine or skips the Windows tests")
  endif()
endforeach()

string(MD5 key "${PREFIX}")
file(MAKE_DIRECTORY "${SETUP}")
file(LOCK "${SETUP}/${key}.lock" TIMEOUT 600)

set(marker "${MARKER}")
set(wine_env "${CMAKE_COMMAND}" -E env "WINEPREFIX=${PREFIX}")
if(NOT EXISTS "${PREFIX}/system.reg" OR EXISTS "${marker}")
  if(EXISTS "${marker}")
    # A making that was stopped: its programs may still run, in a folder
    # that is the tests' own. The marker stays until the prefix is whole.
    execute_process(COMMAND ${wine_env} "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND ${wine_env} "${WINESERVER}" -w OUTPUT_QUIET ERROR_QUIET)
    file(GLOB held LIST_DIRECTORIES true "${PREFIX}/*" "${PREFIX}/.*")
    list(REMOVE_ITEM held "${marker}")
    file(REMOVE_RECURSE ${held})
  else()
    file(GLOB held LIST_DIRECTORIES true "${PREFIX}/*" "${PREFIX}/.*")
  endif()
  if(held AND NOT EXISTS "${marker}")
    message(FATAL_ERROR "${PREFIX} holds files but is no complete Wine prefix (it has no "
      "system.reg): name an empty or a new folder with -DWINEPREFIX, or remove this one")
  endif()
  file(MAKE_DIRECTORY "${PREFIX}")
  file(WRITE "${marker}" "Wine's prefix for the tests of sum_and_id, not made whole yet\n")

  set(log "${SETUP}/${key}.log")
  execute_process(COMMAND ${EMULATOR} wineboot --init
    OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
  if(status EQUAL 0)
    # Wine's menu builder stays off in this prefix for every program, so
    # that none run in it writes menu entries or file types into the home.
    execute_process(COMMAND ${EMULATOR} reg add "HKCU\\Software\\Wine\\DllOverrides"
        /v winemenubuilder.exe /t REG_SZ /d "" /f
      OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE status)
  endif()
  if(status EQUAL 0)
    # Wine writes the registry when its server ends.
    execute_process(COMMAND ${wine_env} "${WINESERVER}" -w RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "Wine could not make its prefix in ${PREFIX} (${status}); see ${log}")
  endif()
  file(REMOVE "${marker}" "${log}")
  message(STATUS "Made Wine's prefix ${PREFIX}")
endif()

# A server that stays up 60 s after the last program; where one is up
# already (another run's, or the user's own), this fails and that one serves.
# The first program on a new server starts Wine's services, which keep its
# standard streams: they get /dev/null, which no test waits on.
execute_process(COMMAND ${wine_env} "${WINESERVER}" -p60
  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND ${EMULATOR} cmd /c exit
  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Wine runs no program in ${PREFIX}: ${status}")
endif()
