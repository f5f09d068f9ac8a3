# The paths that a tool fails on without naming the cause, or builds at
# with a wrong result (CMake 3.25, GNU Make 4.3, Ninja 1.11, Wine 8): each
# stops configure, naming the character and the way out. Every other path
# builds.

# refuse_build_paths(): the source and the build tree, for any generator:
#   ';'        CMake's compiler checks split the path, and write beside the tree
#   '${'       CMake's compiler checks expand it, and write outside the tree
#   '"', a newline   CMake's compiler checks fail with a parse error in
#              a file of their own
#   '|'        Ninja's compiler checks fail without a word, and the program
#              is built without their flags
#   '[' or ']' without its pair   CMake's lists take a ';' for part of an
#              item, and the install test fails
# and for Make:
#   '#'        Make reads the rest of the path in its variables as a comment:
#              its shell says "Unterminated quoted string", or checks the
#              build system in the wrong folder
#   '$('       Make expands it: the compiler checks fail without a word
function(refuse_build_paths)
  foreach(tree IN ITEMS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
    set(probe "${tree};x")
    list(LENGTH probe items)
    if(NOT items EQUAL 2 AND tree MATCHES "([][])")
      set(character "'${CMAKE_MATCH_1}' without its pair")
    elseif(tree MATCHES "([;\"|\n]|[$][{])")
      set(character "'${CMAKE_MATCH_1}'")
    elseif(CMAKE_GENERATOR MATCHES "Makefiles" AND tree MATCHES "(#|[$][(])")
      message(FATAL_ERROR "${CMAKE_GENERATOR} cannot build in ${tree}, whose path holds "
        "'${CMAKE_MATCH_1}': configure a new build folder with -G Ninja (Debian's ninja-build), "
        "or add --fresh to reconfigure this one so, or build in a folder whose path holds none")
    else()
      continue()
    endif()
    string(REPLACE "'\n'" "a newline" character "${character}")
    message(FATAL_ERROR "CMake cannot build in ${tree}, whose path holds ${character}: build "
      "in a folder whose path holds none of ; \" | \${, a newline or a bracket without its pair")
  endforeach()
endfunction()

# refuse_test_paths(<tree> <under Wine> <option without these tests>): a
# tree whose tests run the program, under Wine where that is ON:
#   '='        env, which starts the program in two cases, takes the path
#              for a variable
#   '*', '?', '<', '>'   Wine finds no program whose path holds what no
#              Windows file name holds
#   more than 256 characters   Wine starts a program whose folder's Windows
#              path (Z:, the path and a '\') is longer than 259 characters
#              in the Windows folder instead; the cases run in
#              tests/scratch/<case>/, other_directory one deeper
function(refuse_test_paths tree wine option)
  if(tree MATCHES "=")
    message(FATAL_ERROR "The tests cannot run the program in ${tree}: env would take its "
      "path, which holds '=', for a variable. Build in a folder whose path holds none, or "
      "without these tests (${option}).")
  endif()
  if(NOT wine)
    return()
  endif()
  if(tree MATCHES "([*?<>])")
    message(FATAL_ERROR "Wine cannot run the program in ${tree}, whose path holds "
      "'${CMAKE_MATCH_1}', which no Windows file name holds: build in a folder whose path "
      "holds none of * ? < >, or without the Windows tests (${option})")
  endif()
  set(deepest "${tree}/tests/scratch/other_directory/directory")
  # Characters, not bytes: a UTF-8 character's later bytes are 80 to BF.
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
