# CPack's post-build script, run once CPack has staged the install in a
# folder named after the archive and written its JSON record: writes the
# archive, its checksum file and the record into the package folder, which
# before_packing.cmake holds for this run.
#
# CPack's own TGZ and ZIP generators write the disk's order, the builder's
# user and umask, and the local time zone into the archive, and fail in the
# C locale on the program's name ("Can't lstat"). So GNU tar lists the
# staged files sorted by name, as root's (numeric 0), with modes 0755 and
# 0644 (no setgid bit of the folder's), at the time SOURCE_DATE_EPOCH; gzip
# writes no name and no time; for a .zip, bsdtar rewrites that tar stream
# as a ZIP and marks the UTF-8 names as such. Each tool runs in an empty
# environment, with UTC and a UTF-8 locale, so that none of the caller's
# settings (GZIP, TAR_OPTIONS, TZ, ...) reach it.
#
# CPack would copy the files into place and write a checksum without a
# check: on a full disk, or when stopped, a file under a release's name is
# cut short. The files are written in CPack's working folder instead, each
# is checked, and they are renamed into place, the archive last. CPack's own
# copy of the record then finds it in place and copies nothing; it copies
# it even when this script fails, so a failure removes CPack's record too.

set(name "${CPACK_PACKAGE_FILE_NAME}.${CPACK_SUM_AND_ID_ARCHIVE}")
cmake_path(GET CPACK_PACKAGE_FILES FILENAME record)
set(whole "${CPACK_TOPLEVEL_DIRECTORY}/whole")
set(run "${CPACK_SUM_AND_ID_ENV}" -i LC_ALL=C.UTF-8 TZ=UTC)
# What this run moved into the package folder goes too: before_packing.cmake
# removed what was there under these names.
macro(fail why)
  file(REMOVE_RECURSE "${whole}")
  file(REMOVE "${CPACK_PACKAGE_FILES}" "${CPACK_PACKAGE_DIRECTORY}/${name}"
    "${CPACK_PACKAGE_DIRECTORY}/${name}.sha256" "${CPACK_PACKAGE_DIRECTORY}/${record}")
  message(FATAL_ERROR "${why}")
endmacro()
file(REMOVE_RECURSE "${whole}")
file(MAKE_DIRECTORY "${whole}")

# CPack writes its record without checking the write: on a full disk it is
# empty or cut short.
file(READ "${CPACK_PACKAGE_FILES}" json)
string(JSON format ERROR_VARIABLE error GET "${json}" formatVersionMajor)
if(error)
  fail("CPack's record ${CPACK_PACKAGE_FILES} is not whole: ${error}")
endif()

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
if(NOT statuses MATCHES "^0;0$")
  list(JOIN statuses ", " statuses)
  fail("writing ${name} failed (tar, then its writer: ${statuses})")
endif()

# One line that `sha256sum -c` reads: the hash, two spaces and the name;
# checked as a user checks it, which reads the archive back too.
execute_process(COMMAND ${run} "${CPACK_SUM_AND_ID_SHA256SUM}" "${name}"
  OUTPUT_FILE "${whole}/${name}.sha256" WORKING_DIRECTORY "${whole}" RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND ${run} "${CPACK_SUM_AND_ID_SHA256SUM}" --check --status "${name}.sha256"
    WORKING_DIRECTORY "${whole}" RESULT_VARIABLE status)
endif()
if(status EQUAL 0)
  file(COPY_FILE "${CPACK_PACKAGE_FILES}" "${whole}/${record}" RESULT status)
endif()
if(status EQUAL 0)
  file(READ "${whole}/${record}" written)
  if(NOT written STREQUAL json)
    set(status "the copy differs")
  endif()
endif()
if(NOT status EQUAL 0)
  fail("writing ${name}.sha256 or ${record} failed: ${status}")
endif()
foreach(file IN ITEMS "${name}.sha256" "${record}" "${name}")
  file(RENAME "${whole}/${file}" "${CPACK_PACKAGE_DIRECTORY}/${file}" RESULT status)
  if(NOT status EQUAL 0)
    fail("moving ${file} into ${CPACK_PACKAGE_DIRECTORY} failed: ${status}")
  endif()
endforeach()
file(REMOVE_RECURSE "${whole}")
message(STATUS "Wrote ${CPACK_PACKAGE_DIRECTORY}/${name}, its checksum file and CPack's record")
