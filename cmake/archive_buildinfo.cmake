# Run by CPack once it has written the archive: puts the buildinfo file beside
# it, named as the archive, with what ties it to this archive (its name, size
# and SHA-256, and the entry times) and what the release build recorded of the
# Debian packages that made it (release_records.cmake).

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET archive FILENAME name)
  # CPack copies the archive from here into its output folder.
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" ".buildinfo" buildinfo "${CPACK_PACKAGE_DIRECTORY}/${name}")
  file(SIZE "${archive}" size)
  file(SHA256 "${archive}" hash)
  file(READ "${CPACK_SUM_AND_ID_BUILDINFO}" packages)
  file(WRITE "${buildinfo}"
    "Source: ${CPACK_PACKAGE_NAME}\n"
    "Version: ${CPACK_PACKAGE_VERSION}\n"
    "Archive: ${name}\n"
    "Checksums-Sha256:\n ${hash} ${size} ${name}\n"
    "Environment:\n SOURCE_DATE_EPOCH=\"$ENV{SOURCE_DATE_EPOCH}\"\n"
    "${packages}")
  message(STATUS "Buildinfo ${buildinfo} generated.")
endforeach()
