# Run by CPack once it has written the archive: puts the buildinfo file beside
# it, named as the archive, in the form of Debian's deb-buildinfo(5): what
# ties it to this archive (its name, size and SHA-256), the source commit, the
# Debian release, processor and time of the build, the environment that the
# build read, and what the release build recorded of the Debian packages
# that made it (release_records.cmake).

# The commit, marked where the tree had uncommitted changes. The tree may
# belong to another user (a rebuild as someone else); it is built all the
# same, so git may read it.
set(git git -c safe.directory=* -C "${CPACK_SUM_AND_ID_SOURCE}")
execute_process(COMMAND ${git} rev-parse HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0)
  execute_process(COMMAND ${git} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes)
    string(APPEND commit " (uncommitted changes)")
  endif()
  set(commit "Source-Commit: ${commit}\n")
else()
  set(commit "")
endif()

# The real time of the build, which string(TIMESTAMP) gives only without
# SOURCE_DATE_EPOCH, in the form of RFC 5322.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
unset(ENV{SOURCE_DATE_EPOCH})
string(TIMESTAMP build_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

file(READ /etc/debian_version debian)
string(STRIP "${debian}" debian)
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE build_architecture OUTPUT_STRIP_TRAILING_WHITESPACE)

set(environment "")
foreach(variable IN LISTS CPACK_SUM_AND_ID_ENVIRONMENT)
  string(APPEND environment " ${variable}=\"${CPACK_SUM_AND_ID_${variable}}\"\n")
endforeach()
string(APPEND environment " SOURCE_DATE_EPOCH=\"${epoch}\"\n")

file(READ "${CPACK_SUM_AND_ID_BUILDINFO}" packages)
# CPack's External generator lists its JSON record of the run too.
set(archives ${CPACK_PACKAGE_FILES})
list(FILTER archives INCLUDE REGEX "\\.(tar\\.gz|zip)$")
foreach(archive IN LISTS archives)
  cmake_path(GET archive FILENAME name)
  # CPack copies the archive from here into its output folder.
  string(REGEX REPLACE "\\.(tar\\.gz|zip)$" ".buildinfo" buildinfo "${CPACK_PACKAGE_DIRECTORY}/${name}")
  file(SIZE "${archive}" size)
  file(SHA256 "${archive}" hash)
  file(WRITE "${buildinfo}"
    "Format: 1.0\n"
    "Source: ${CPACK_PACKAGE_NAME}\n"
    "Binary: ${name}\n"
    "Architecture: ${CPACK_SUM_AND_ID_ARCHITECTURE}\n"
    "Version: ${CPACK_PACKAGE_VERSION}\n"
    "${commit}"
    "Checksums-Sha256:\n ${hash} ${size} ${name}\n"
    "Build-Origin: Debian\n"
    "Build-Release: ${debian}\n"
    "Build-Architecture: ${build_architecture}\n"
    "Build-Date: ${build_date}\n"
    "${packages}"
    "Environment:\n${environment}")
  message(STATUS "Buildinfo ${buildinfo} generated.")
endforeach()
