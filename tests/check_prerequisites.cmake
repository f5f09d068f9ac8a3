# Checks that each package of the README's prerequisites line is a build
# dependency in debian/control, or one of build-essential's (make, g++,
# dpkg-dev), which every Debian build has, and that the hosted CI runs the same line.
#
#   cmake -DSOURCE=<source tree> -P check_prerequisites.cmake

cmake_minimum_required(VERSION 3.25)

set(command "sudo apt-get update && sudo apt-get install -y --no-install-recommends ")
file(STRINGS "${SOURCE}/README.md" lines REGEX "^sudo apt-get update && ")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT lines MATCHES "^${command}([a-z0-9 .+-]+)$")
  message(FATAL_ERROR "README.md has no one prerequisites line '${command}<packages>': '${lines}'")
endif()
set(line "${lines}")
string(REPLACE " " ";" packages "${CMAKE_MATCH_1}")

file(READ "${SOURCE}/debian/control" control)
foreach(package IN LISTS packages)
  string(REGEX REPLACE "([+.])" "\\\\\\1" pattern "${package}")
  if(NOT package MATCHES "^(make|g\\+\\+|dpkg-dev)$" AND NOT control MATCHES "\n ${pattern}( |,)")
    message(SEND_ERROR "the README's prerequisite ${package} is no build dependency in debian/control")
  endif()
endforeach()

file(READ "${SOURCE}/.github/workflows/ci.yml" workflow)
string(FIND "${workflow}" "run: ${line}\n" at)
if(at LESS 0)
  message(SEND_ERROR "the hosted CI does not run the README's prerequisites line:\n  ${line}")
endif()
