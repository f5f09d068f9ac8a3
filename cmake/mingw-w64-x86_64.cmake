# Builds for Windows x86-64 with the mingw-w64 cross compiler, and tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# A native build's Windows leg names the compiler that it found.
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
endif()
# Without Wine the build still works, and the tests that run the program are skipped.
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
if(wine_prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_emulator})
endif()
