#!/usr/bin/env bash
# Usage: bash .ci/check_configure.sh (from .ci/run)
# Configure stops, with one message that names the path and the way out,
# on a path that the generator, Wine or a release's target cannot take. A
# path that they can take, paired brackets under Make and '#' under Ninja,
# builds and passes its tests.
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

paths=$(mktemp -d)
stops "A release cannot be built in $paths/release#b, whose path holds '#': build it in a folder whose path holds none, as .ci/release.sh does" \
  cmake --preset release -B "$paths/release#b" -G Ninja
for character in '#' '$('; do
  stops "Unix Makefiles cannot build in $paths/a${character}b, whose path holds '$character': configure a new build folder with -G Ninja" \
    cmake -S . -B "$paths/a${character}b" -G "Unix Makefiles"
done
for character in ';' '"' '|' '${' '[' ']'; do
  stops "CMake cannot build in $paths/a${character}b, whose path holds '$character'" \
    cmake -S . -B "$paths/a${character}b" -G Ninja
done
stops "whose path holds a newline" cmake -S . -B "$paths/new
line" -G Ninja

# A build path so long that a case's folder would pass Wine's 256
# characters: refused with its length, for a windows tree and for the
# native tree's Windows leg, whose cases lie deeper; a native tree without
# the leg builds there. At exactly 256, Wine runs the case that lies
# deepest. The path holds Hangul, one character of three bytes each.
deepest=/tests/scratch/other_directory/directory
fits=$paths/도레미$(printf 'x%.0s' $(seq 1 $((256 - ${#deepest} - ${#paths} - 4))))
long=${fits}y
stops "Wine cannot run the program in a folder whose path is longer than 256 characters, and the tests run it in $long$deepest, 257 characters long" \
  cmake --preset windows -B "$long" --fresh
stops "and the tests run it in $fits/tests/windows$deepest" cmake --preset default -B "$fits" --fresh
cmake --preset default -B "$long" --fresh -DSUM_AND_ID_WINDOWS_LEG=OFF > /dev/null
cmake --preset windows -B "$fits" --fresh > /dev/null
cmake --build "$fits" > /dev/null
ctest --test-dir "$fits" -R '^other_directory$' --output-on-failure > /dev/null

# Paths that the tools take, under the generator that takes them: built,
# built again, and tested.
for tree in "Unix Makefiles|it's (copy) [2] [[3]] \$x" "Ninja|a [1] #2"; do
  cmake -S . -B "$paths/${tree#*|}" -G "${tree%%|*}" -DSUM_AND_ID_WINDOWS_LEG=OFF > /dev/null
  cmake --build "$paths/${tree#*|}" > /dev/null
  cmake --build "$paths/${tree#*|}" > /dev/null
  ctest --test-dir "$paths/${tree#*|}" -j 8 --output-on-failure --no-tests=error > /dev/null
done
rm -rf "$paths"
