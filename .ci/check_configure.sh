#!/usr/bin/env bash
# Usage: bash .ci/check_configure.sh (from .ci/run)
# Configure stops, with one message that names the setting and the way out,
# on a build type that is none of CMake's, on a release of another build
# type, and in a path that the generator cannot build in; Ninja builds and
# tests where Make cannot.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh

stops() {
  local log=build/configure-stops.log
  if "${@:2}" > "$log" 2>&1; then
    echo "configure went on: ${*:2}" >&2
    exit 1
  fi
  said "$log" "$1" || { cat "$log"; exit 1; }
}
stops "CMAKE_BUILD_TYPE=Bogus is no build type: give Debug, Release, RelWithDebInfo or MinSizeRel" \
  cmake --preset default -B build/bogus --fresh -DCMAKE_BUILD_TYPE=Bogus
stops "CMAKE_BUILD_TYPE=Debug: a release is built Release" \
  cmake --preset release -B build/release-debug --fresh -DCMAKE_BUILD_TYPE=Debug
paths=$(mktemp -d)
stops "Unix Makefiles cannot build in $paths/hash#tag, whose path holds '#': build with -G Ninja" \
  cmake -S . -B "$paths/hash#tag" -G "Unix Makefiles"
cmake -S . -B "$paths/hash#tag" -G Ninja -DSUM_AND_ID_WINDOWS_LEG=OFF --fresh > /dev/null
cmake --build "$paths/hash#tag" > /dev/null
ctest --test-dir "$paths/hash#tag" -j 8 --output-on-failure --no-tests=error > /dev/null
for path in "$paths/semi;colon" "$paths/dollar\$(x)"; do
  stops "CMake cannot build in $path, whose path holds" cmake -S . -B "$path" -G Ninja
done
rm -rf "$paths"
