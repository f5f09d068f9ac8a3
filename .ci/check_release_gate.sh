#!/usr/bin/env bash
# Usage: bash .ci/check_release_gate.sh <folder of CMake 4> (from .ci/run)
# A release's tree is packed only once all of its tests have passed in the
# run that cpack starts. A program that writes 9 is packed after no test
# run, a listing, a filtered or a dashboard run, or a failed one, or in a
# tree configured without its tests: cpack refuses each time, saying why,
# and leaves no archive. Ctrl-C in the
# release workflow, with CMake 3.25 and with CMake 4, while cpack builds or
# tests: no archive, checksum or record is left, not even the last run's.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh

# Whether a tree holds any file that the release preset's cpack writes.
packed() {
  local file
  for file in "$1"/build/packages/*-Linux-x86_64.{tar.gz,tar.gz.sha256,json}; do
    [ ! -e "$file" ] || { echo "$file"; return 0; }
  done
  return 1
}

nine=$(mktemp -d)
git clone -q . "$nine"
sed -i 's/int32_t second = 5;/int32_t second = 6;/' "$nine/31408도레미2.cpp"
(cd "$nine" && cmake --preset release > /dev/null && cmake --build --preset release > /dev/null)
for run in "" "-N" "-E ." "-R ^prerequisites$" "-T Test" "-R ^plain$" "untested"; do
  if [ "$run" = untested ]; then
    (cd "$nine" && cmake --preset release -DBUILD_TESTING=OFF > /dev/null)
  elif [ -n "$run" ]; then
    (cd "$nine/build/release" && ctest $run > /dev/null 2>&1) || true
  fi
  if (cd "$nine" && cpack --preset release) > build/gate.log 2>&1 || packed "$nine"; then
    echo "a program that writes 9 was packed after ctest $run" >&2
    exit 1
  fi
  said build/gate.log "No archive: the release's tree did not build, or not all of its tests passed"
done
rm -rf "$nine"

# Runs the release workflow with one CMake, once whole and then again, sends
# Ctrl-C to it all once the file that its step makes first is there, and
# prints its exit status.
interrupt() {
  local group status=0
  "$1/cmake" --workflow --preset release --fresh > build/interrupt.log 2>&1
  packed . > /dev/null || { echo "a whole workflow left no archive" >&2; exit 1; }
  rm -rf "$2"
  setsid "$1/cmake" --workflow --preset release --fresh > build/interrupt.log 2>&1 &
  group=$!
  until [ -e "$2" ]; do sleep 0.01; done
  kill -INT -- "-$group"
  wait "$group" || status=$?
  if packed .; then
    echo "an interrupted workflow left an archive" >&2
    exit 1
  fi
  echo "$status"
}
for cmake in /usr/bin "$1"; do
  "$cmake/cmake" --version | head -1
  tested=$(interrupt "$cmake" build/release/tests/scratch)
  interrupt "$cmake" build/packages/_CPack_Packages > /dev/null
done
# CMake 3.25's workflow exits 0 after Ctrl-C in a step; CMake 4's does not.
test "$tested" -ne 0
