#!/usr/bin/env bash
# Usage: bash .ci/check_configure.sh (from .ci/run, after the release
#   presets' workflows have filled build/packages)
# Configure stops, with one message that names the setting and the way
# out, on a build type that is none of CMake's, on a release of another
# build type, and in a path that the generator cannot build in. Where it
# can, the release workflows make the same archives as at a plain path,
# from an export of the source without git, with Ninja and with Make.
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
for path in 'a#b|#' 'a[1]b|['; do
  stops "Unix Makefiles cannot build in $paths/${path%|*}, whose path holds '${path#*|}': configure a new build folder with -G Ninja" \
    cmake -S . -B "$paths/${path%|*}" -G "Unix Makefiles"
done
cmake -S . -B "$paths/hash#tag" -G Ninja -DSUM_AND_ID_WINDOWS_LEG=OFF --fresh > /dev/null
cmake --build "$paths/hash#tag" > /dev/null
ctest --test-dir "$paths/hash#tag" -j 8 --output-on-failure --no-tests=error > /dev/null
for character in ';' '"' '|' '$(' '[' ']'; do
  stops "CMake cannot build in $paths/a${character}b, whose path holds '$character'" \
    cmake -S . -B "$paths/a${character}b" -G Ninja
done
stops "whose path holds a newline" cmake -S . -B "$paths/new
line" -G Ninja
for character in '*' '?' '<' '>'; do
  stops "Wine cannot run the program in $paths/a${character}b, whose path holds '$character'" \
    cmake --preset windows -B "$paths/a${character}b"
  stops "Wine cannot run the program in $paths/a${character}b, whose path holds '$character'" \
    cmake --preset default -B "$paths/a${character}b"
done

# The other characters that the shell, Make, the compiler driver or CMake
# read, in the source's path and the build trees': each release's archive
# is the same as at a plain path; the Linux releases', at a path that holds
# those that Wine refuses too.
for tree in ninja make linux; do
  odd="$paths/$tree odd 'a&b!{c}%~,^+@\`도레미"
  generator=Ninja presets=$(release_presets)
  case $tree in
    ninja) odd+=" [[2]]#" ;;
    make) generator="Unix Makefiles" ;;
    linux) odd+=" *?<>" presets=$(release_presets | grep -v windows) ;;
  esac
  mkdir -p "$odd/src"
  git archive HEAD | tar -x -C "$odd/src"
  for preset in $presets; do
    (cd "$odd/src" && CMAKE_GENERATOR=$generator cmake --workflow --preset "$preset") > build/odd-path.log 2>&1 ||
      { cat build/odd-path.log; exit 1; }
  done
  (cd "$odd/src/build/packages" &&
    for file in *.tar.gz *.zip; do [ ! -e "$file" ] || cmp "$file" "$OLDPWD/build/packages/$file"; done)
done
rm -rf "$paths"
