# Builds for Linux on arm64 as aarch64-linux-gnu.cmake does, but linked static
# against musl (musl.cmake), for the arm64 release.

include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
