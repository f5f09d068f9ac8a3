# Prints the names of the release presets, the package presets of
# CMakePresets.json, one a line: what debian/rules and CI loop over.
#
#   cmake -P cmake/release_presets.cmake

cmake_minimum_required(VERSION 3.25)
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)
string(JSON count LENGTH "${presets}" packagePresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" packagePresets ${index} name)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${name}")
endforeach()
