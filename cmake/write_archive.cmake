# Run by CPack's External generator once it has installed the files into its
# staging folder, which it names after the archive: writes that folder as the
# archive, with bytes that depend on nothing of the builder's (disk, path,
# umask, user, clock), and its SHA-256 checksum file, into the package
# directory. GNU tar lists the members sorted by name, as root's (numeric 0),
# with modes 0755 and 0644 and the time SOURCE_DATE_EPOCH; gzip then writes
# no name and no time into its header. For a .zip, bsdtar rewrites the same
# tar stream as a ZIP, in the same order, and marks the UTF-8 names as such.
# archive_environment.cmake has set the time, the time zone and the locale.
#
# Each file is written under a temporary name and takes its own once it is
# whole, the checksum file once it reads back as written: a full disk or an
# interrupted run leaves no file under a release's name that is not whole.
# CPack itself then copies only its JSON record of the run.

set(name "${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
set(archive "${CPACK_PACKAGE_DIRECTORY}/${name}")
set(checksum "${archive}.sha256")
file(REMOVE "${archive}" "${checksum}" "${archive}.part" "${checksum}.part")
if(CPACK_SUM_AND_ID_ARCHIVE STREQUAL "zip")
  set(writer "${CPACK_SUM_AND_ID_BSDTAR}")
  set(options -cf "${archive}.part" --format zip @-)
else()
  set(writer "${CPACK_SUM_AND_ID_GZIP}")
  set(options -n -9 OUTPUT_FILE "${archive}.part")
endif()
if(NOT CPACK_SUM_AND_ID_TAR OR NOT writer OR NOT CPACK_SUM_AND_ID_ECHO)
  message(FATAL_ERROR "The archive is written with GNU tar, then gzip or, for a .zip, "
    "bsdtar, and its checksum file with echo, which configure did not all find")
endif()
execute_process(
  COMMAND "${CPACK_SUM_AND_ID_TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    --mode=u=rwX,go=rX "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
    -C "${CPACK_TOPLEVEL_DIRECTORY}" -cf - "${CPACK_PACKAGE_FILE_NAME}"
  COMMAND "${writer}" ${options}
  RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  file(REMOVE "${archive}.part")
  message(FATAL_ERROR "writing ${archive} failed (tar, then its writer: ${statuses})")
endif()

# One line that `sha256sum -c` reads: the hash, two spaces and the name.
# The system's echo, unlike file(WRITE), says when the disk is full. The
# file is checked against the archive once written.
file(SHA256 "${archive}.part" hash)
execute_process(COMMAND "${CPACK_SUM_AND_ID_ECHO}" "${hash}  ${name}" OUTPUT_FILE "${checksum}.part"
  RESULT_VARIABLE status ERROR_VARIABLE error)
file(READ "${checksum}.part" written)
if(NOT status EQUAL 0 OR NOT written STREQUAL "${hash}  ${name}\n")
  file(REMOVE "${archive}.part" "${checksum}.part")
  message(FATAL_ERROR "writing ${checksum} failed (${status}): ${error}")
endif()
file(RENAME "${archive}.part" "${archive}")
file(RENAME "${checksum}.part" "${checksum}")
message(STATUS "Wrote ${archive} and its checksum file")
