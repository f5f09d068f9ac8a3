# Stops configure on a source or build path that CMake, Make or Ninja build at wrongly, or
# fail on without naming the cause: CMake's compiler checks write outside the tree for ';'
# and '${' and fail on '"' and a newline, Ninja silently on '|'; after an unpaired bracket,
# CMake's lists take a ';' for part of an item; Make reads '#' as a comment and expands '$('.

# refused_character(<result> <path> <regex>): the first character matched, or
# a bracket without its pair, as a message names it; empty where none is.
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
