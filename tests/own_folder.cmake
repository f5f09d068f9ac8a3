# own_folder(<result> <parent>) gives a folder below parent that no other
# process that runs now uses, and holds it until this process ends:
# parent/1, or parent/2 while another holds 1, and so on. So two test runs at
# once in one tree never write into one folder. What an earlier process left
# in it stays, for the caller to reuse or remove.

function(own_folder result parent)
  file(MAKE_DIRECTORY "${parent}")
  foreach(number RANGE 1 64)
    file(LOCK "${parent}/${number}.lock" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE busy)
    if(NOT busy)
      file(MAKE_DIRECTORY "${parent}/${number}")
      set(${result} "${parent}/${number}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "64 processes hold the folders below ${parent}")
endfunction()
