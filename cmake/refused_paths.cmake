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

# refuse_wine_paths(<tree> <option without these tests>): a tree whose
# tests run the program under Wine. A ';' or a bracket without its pair in
# the folder of Wine's prefix would split its path in the tests' lists, which
# then write beside it. Wine starts a program whose folder's Windows path is
# longer than 259 characters (Z:, the path, a '\') in the Windows folder
# instead; the cases run in tests/scratch/<case>/, one deeper for
# other_directory.
function(refuse_wine_paths tree option)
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
endfunction()
