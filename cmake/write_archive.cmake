# CPack's post-build script, run once CPack has staged the install in a
# folder named after the archive and written its JSON record: writes the
# archive, its checksum file and the record into the package folder.
#
# CPack's own TGZ and ZIP write the disk's order, the builder's user and
# umask, and the local time zone into the archive. So GNU tar lists the
# staged files sorted by name, as root's, with modes 0755 and 0644, at the
# time SOURCE_DATE_EPOCH; gzip writes no name and no time; for a .zip,
# bsdtar rewrites that tar stream as a ZIP with its names marked UTF-8. Each
# tool runs in an empty environment, so that none of the caller's settings
# (GZIP, TAR_OPTIONS, TZ, ...) reach it. CPack would write the files in
# place, cut short on a full disk or when stopped: they are written beside
# the staging folder, then renamed into place, the archive last. CPack then
# finds its record in place, and copies nothing.

set(name "${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
cmake_path(GET CPACK_PACKAGE_FILES FILENAME record)
set(whole "${CPACK_TOPLEVEL_DIRECTORY}/whole")
set(run "${CPACK_SUM_AND_ID_ENV}" -i LC_ALL=C.UTF-8 TZ=UTC)
file(REMOVE_RECURSE "${whole}")
file(MAKE_DIRECTORY "${whole}")

if(CPACK_SUM_AND_ID_ARCHIVE STREQUAL "zip")
  set(writer "${CPACK_SUM_AND_ID_WRITER}" -cf "${whole}/${name}" --format zip @-)
else()
  set(writer "${CPACK_SUM_AND_ID_WRITER}" -n -9 OUTPUT_FILE "${whole}/${name}")
endif()
execute_process(
  COMMAND ${run} "${CPACK_SUM_AND_ID_TAR}" --sort=name --format=gnu --owner=0 --group=0
    --numeric-owner --mode=u=rwX,go=rX,a-st "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
    -cf - "${CPACK_PACKAGE_FILE_NAME}"
  COMMAND ${run} ${writer}
  WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
  RESULTS_VARIABLE statuses)
set(status "tar, then its writer: ${statuses}")
if(statuses STREQUAL "0;0")
  # The line that `sha256sum -c` reads: the hash, two spaces and the name.
  execute_process(COMMAND ${run} "${CPACK_SUM_AND_ID_SHA256SUM}" "${name}"
    OUTPUT_FILE "${whole}/${name}.sha256" WORKING_DIRECTORY "${whole}" RESULT_VARIABLE status)
endif()
if(status EQUAL 0)
  file(COPY_FILE "${CPACK_PACKAGE_FILES}" "${whole}/${record}" RESULT status)
endif()
foreach(file IN ITEMS "${record}" "${name}.sha256" "${name}")
  if(status EQUAL 0)
    file(RENAME "${whole}/${file}" "${CPACK_PACKAGE_DIRECTORY}/${file}" RESULT status)
  endif()
endforeach()
file(REMOVE_RECURSE "${whole}")
if(NOT status EQUAL 0)
  file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${record}" "${CPACK_PACKAGE_DIRECTORY}/${name}.sha256")
  message(FATAL_ERROR "Writing ${name}, its checksum or CPack's record failed: ${status}")
endif()
message(STATUS "Wrote ${CPACK_PACKAGE_DIRECTORY}/${name} and its checksum file")
