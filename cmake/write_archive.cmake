# Run by CPack's External generator once it has installed the files into its
# staging folder, which it names after the archive: writes that folder as the
# archive, with bytes that depend on nothing of the builder's (disk, path,
# umask, user, clock). GNU tar lists the members sorted by name, as root's
# (numeric 0), with modes 0755 and 0644 and the time SOURCE_DATE_EPOCH; gzip
# then writes no name and no time into its header. For a .zip, bsdtar rewrites
# the same tar stream as a ZIP, in the same order, and marks the UTF-8 names
# as such. archive_environment.cmake has set the time, the time zone and the
# locale.

set(archive "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
if(CPACK_SUM_AND_ID_ARCHIVE STREQUAL "zip")
  set(writer "${CPACK_SUM_AND_ID_BSDTAR}")
  set(options -cf "${archive}" --format zip @-)
else()
  set(writer "${CPACK_SUM_AND_ID_GZIP}")
  set(options -n -9 OUTPUT_FILE "${archive}")
endif()
if(NOT CPACK_SUM_AND_ID_TAR OR NOT writer)
  message(FATAL_ERROR "The archive is written with GNU tar, then gzip or, for a .zip, "
    "bsdtar, which configure did not all find")
endif()
execute_process(
  COMMAND "${CPACK_SUM_AND_ID_TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    --mode=u=rwX,go=rX "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
    -C "${CPACK_TOPLEVEL_DIRECTORY}" -cf - "${CPACK_PACKAGE_FILE_NAME}"
  COMMAND "${writer}" ${options}
  RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  message(FATAL_ERROR "writing ${archive} failed (tar, then its writer: ${statuses})")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${archive}")
