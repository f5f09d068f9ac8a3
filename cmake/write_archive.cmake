# CPack's post-build script, run once CPack has staged the install and
# written its JSON record of the run: writes the staging folder, which CPack
# names after the archive, as the archive, with bytes that depend on nothing
# of the builder's (disk, path, umask, user, clock), its SHA-256 checksum
# file and the record, into the package directory. GNU tar lists the members
# sorted by name, as root's (numeric 0), with modes 0755 and 0644 and the
# time SOURCE_DATE_EPOCH; gzip then writes no name and no time into its
# header. For a .zip, bsdtar rewrites the same tar stream as a ZIP, in the
# same order, and marks the UTF-8 names as such. before_packing.cmake has
# set the time, the time zone and the locale.
#
# Each file is written under a temporary name and takes its own once all
# are whole: a full disk or an interrupted run leaves no file under a
# release's name that is not whole. CPack's own copy of the record then
# finds it in place and copies nothing. CPack copies it even when this
# script fails, so a failure removes CPack's record first.

set(name "${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
set(archive "${CPACK_PACKAGE_DIRECTORY}/${name}")
set(checksum "${archive}.sha256")
set(record "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.json")
macro(fail)
  file(REMOVE "${archive}.part" "${checksum}.part" "${record}.part" "${CPACK_PACKAGE_FILES}")
  message(FATAL_ERROR ${ARGN})
endmacro()
if(CPACK_SUM_AND_ID_ARCHIVE STREQUAL "zip")
  set(writer "${CPACK_SUM_AND_ID_BSDTAR}")
  set(options -cf "${archive}.part" --format zip @-)
else()
  set(writer "${CPACK_SUM_AND_ID_GZIP}")
  set(options -n -9 OUTPUT_FILE "${archive}.part")
endif()
if(NOT CPACK_SUM_AND_ID_TAR OR NOT writer OR NOT CPACK_SUM_AND_ID_ECHO)
  fail("The archive is written with GNU tar, then gzip or, for a .zip, "
    "bsdtar, and its checksum file with echo, which configure did not all find")
endif()

# CPack writes its record without checking the write: on a full disk it is
# empty or cut short.
file(READ "${CPACK_PACKAGE_FILES}" json)
string(JSON format ERROR_VARIABLE error GET "${json}" formatVersionMajor)
if(error)
  fail("CPack's record ${CPACK_PACKAGE_FILES} is not whole: ${error}")
endif()

execute_process(
  COMMAND "${CPACK_SUM_AND_ID_TAR}" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    --mode=u=rwX,go=rX "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
    -C "${CPACK_TOPLEVEL_DIRECTORY}" -cf - "${CPACK_PACKAGE_FILE_NAME}"
  COMMAND "${writer}" ${options}
  RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0;0$")
  fail("writing ${archive} failed (tar, then its writer: ${statuses})")
endif()

# One line that `sha256sum -c` reads: the hash, two spaces and the name.
# The system's echo, unlike file(WRITE), says when the disk is full; each
# file is read back and compared once written.
file(SHA256 "${archive}.part" hash)
execute_process(COMMAND "${CPACK_SUM_AND_ID_ECHO}" "${hash}  ${name}" OUTPUT_FILE "${checksum}.part"
  RESULT_VARIABLE status ERROR_VARIABLE error)
file(READ "${checksum}.part" written)
if(status EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E copy "${CPACK_PACKAGE_FILES}" "${record}.part"
    RESULT_VARIABLE status ERROR_VARIABLE error)
endif()
if(status EQUAL 0)
  file(READ "${record}.part" written_json)
endif()
if(NOT status EQUAL 0 OR NOT written STREQUAL "${hash}  ${name}\n" OR NOT written_json STREQUAL json)
  fail("writing ${checksum} or ${record} failed (${status}): ${error}")
endif()
# The archive last: it is never there without its checksum.
foreach(file IN ITEMS "${checksum}" "${record}" "${archive}")
  file(RENAME "${file}.part" "${file}")
endforeach()
message(STATUS "Wrote ${archive}, its checksum file and CPack's record")
