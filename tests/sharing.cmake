# What lets two test runs at once in one tree both pass, for the scripts that
# the tests run.
#
# own_folder(<result> <parent>) makes a folder below parent that no other
# process that runs now uses, and holds it until this process ends: parent/1,
# or parent/2 while another holds 1, and so on. It is emptied first.
#
# take_locks(<folder> <name>...) takes the lock of each thing named, which
# the tests of one tree share across test runs (the install, the archive, a
# reproducible tree, the Windows leg's tree), and holds it until this
# process ends; a test of another run that holds one makes it wait, and say
# so.

function(own_folder result parent)
  file(MAKE_DIRECTORY "${parent}")
  foreach(number RANGE 1 64)
    file(LOCK "${parent}/${number}.lock" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE busy)
    if(NOT busy)
      file(REMOVE_RECURSE "${parent}/${number}")
      file(MAKE_DIRECTORY "${parent}/${number}")
      set(${result} "${parent}/${number}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "64 processes hold the folders below ${parent}")
endfunction()

function(take_locks folder)
  file(MAKE_DIRECTORY "${folder}")
  foreach(name IN LISTS ARGN)
    file(LOCK "${folder}/${name}.lock" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE busy)
    if(busy)
      message(STATUS "Waiting for the lock of the ${name}, which another test holds, "
        "of this test run or of another one at once in this tree")
      # Without a timeout the lock is taken the moment it is free.
      file(LOCK "${folder}/${name}.lock" GUARD PROCESS)
    endif()
  endforeach()
endfunction()
