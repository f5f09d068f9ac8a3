# Stops configure where musl.cmake found no musl, naming the package.
include(${CMAKE_CURRENT_LIST_DIR}/install_hint.cmake)
install_hint(musl musl-${CMAKE_SYSTEM_PROCESSOR})
message(FATAL_ERROR "No ${musl_lib}/rcrt1.o: ${musl} is not installed")
