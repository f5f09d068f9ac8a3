# The paths that a tool builds at wrongly, or fails on without naming the
# cause (measured with CMake 3.25, Make 4.3, Ninja 1.11 and Wine 8), stop
# configure, naming the character and the way out.

# The source and the build tree. CMake's compiler checks write outside the
# tree for ';' and '${', and fail on a parse error of their own files for
# '"' and a newline; under Ninja they fail silently for '|'. After a bracket
# without its pair, CMake's lists take a ';' for part of an item. Make reads
# '#' in its variables as a comment and expands '$('.
function(refuse_build_paths)
  foreach(tree IN ITEMS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    refused_character(character "${tree}" "[;\"|\n]|[$][{]")
    if(character)
      message(FATAL_ERROR "CMake cannot build in ${tree}, whose path holds ${character}: build "
        "in a folder whose path holds none of ; \" | \${, a newline or a bracket without its pair")
    elseif(CMAKE_GENERATOR MATCHES "Makefiles" AND tree MATCHES "(#|[$][(])")
      message(FATAL_ERROR "${CMAKE_GENERATOR} cannot build in ${tree}, whose path holds "
        "'${CMAKE_MATCH_1}': configure a new build folder with -G Ninja (Debian's ninja-build), "
        "or add --fresh to reconfigure this one so, or build in a folder whose path holds none")
    endif()
  endforeach()
endfunction()

# refused_character(<result> <path> <characters>): the first of the
# characters (a regular expression) that the path holds, or a bracket
# without its pair, as a message names it; empty where there is none.
function(refused_character result path characters)
  set(probe "${path};x")
  list(LENGTH probe items)
  set(character "")
  if(NOT items EQUAL 2 AND path MATCHES "([][])")
    set(character "'${CMAKE_MATCH_1}' without its pair")
  elseif(path MATCHES "(${characters})")
    string(REPLACE "'\n'" "a newline" character "'${CMAKE_MATCH_1}'")
  endif()
  set(${result} "${character}" PARENT_SCOPE)
endfunction()
