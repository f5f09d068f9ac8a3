# Links static-pie against Debian's musl-dev: no loader or library, so it runs
# on any Linux of its processor, its addresses still randomised. g++'s C++
# headers and libstdc++ are glibc's: the compiler sees only musl's headers and
# its own, the link musl's start files and C library and GCC's runtime.
set(musl_include /usr/include/${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
set(musl_lib /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
# Stops once the compiler is known: CMake 3.25 adds a wrong error to a toolchain file's.
if(NOT EXISTS "${musl_include}/stdio.h" OR NOT EXISTS "${musl_lib}/rcrt1.o")
  set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX ${CMAKE_CURRENT_LIST_DIR}/musl_missing.cmake)
  return()
endif()
foreach(file IN ITEMS include crtbeginS.o crtendS.o)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
    OUTPUT_VARIABLE gcc_${file} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endforeach()
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -nostdinc++ -isystem ${musl_include} -isystem ${gcc_include}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
string(CONCAT CMAKE_CXX_LINK_EXECUTABLE
  "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -static-pie -nostdlib"
  " ${musl_lib}/rcrt1.o ${musl_lib}/crti.o ${gcc_crtbeginS.o} <OBJECTS> -o <TARGET> <LINK_LIBRARIES>"
  " ${musl_lib}/libc.a -lgcc -lgcc_eh ${gcc_crtendS.o} ${musl_lib}/crtn.o")
