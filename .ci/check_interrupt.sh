#!/usr/bin/env bash
# Usage: bash .ci/check_interrupt.sh <folder of CMake 4> (from .ci/run)
# Ctrl-C in a release workflow's test step, with CMake 3.25 and with CMake 4,
# exits non-zero and makes no archive: CMake 3.25 goes on to the package
# step, which refuses a tree whose tests did not all pass since its build.
# Ctrl-C in the package step makes no archive either (CMake 3.25 exits 0).
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs the release workflow with one CMake, sends Ctrl-C to it all once the
# file that its step makes first is there, and prints its exit status.
interrupt() {
  local group status=0
  rm -rf build/packages build/release
  setsid "$1/cmake" --workflow --preset release --fresh > build/interrupt.log 2>&1 &
  group=$!
  until [ -e "$2" ]; do sleep 0.01; done
  kill -INT -- "-$group"
  wait "$group" || status=$?
  if ls build/packages/*.tar.gz build/packages/*.sha256 2> /dev/null; then
    echo "an interrupted workflow made an archive" >&2
    exit 1
  fi
  echo "$status"
}
for cmake in /usr/bin "$1"; do
  "$cmake/cmake" --version | head -1
  test "$(interrupt "$cmake" build/release/tests/cases)" -ne 0
  interrupt "$cmake" build/packages/_CPack_Packages
done
