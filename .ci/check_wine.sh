#!/usr/bin/env bash
# Usage: bash .ci/check_wine.sh (from .ci/run, after build/default is configured)
# The tests' Wine prefix and what configure says about Wine: two runs share
# one new prefix and leave the home alone; tools hidden or removed; a busy,
# a foreign, a damaged, a bad or no home's prefix, left as they are; a
# making killed half way, beside a folder that its brackets would match; a
# leg that runs no case, or whose build fails; a HOME that Wine refuses
# without a prefix, a Wine that does not run, a prefix of another user's and
# a hung server, in Wine's own words or in a bounded time; a program that
# fails on every other start.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh
wine=$(cached WINE build/default)
wine_folder=$(dirname "$wine")

# Two build trees testing under Wine at the same time, for a user whose home
# holds nothing yet: both pass, they share one new prefix, and the home then
# holds the cache folder alone (Wine's menu builder writes nothing there).
# A Windows program of the user's in that prefix runs on through a test run,
# and writes nothing into the home either: the prefix has the menu builder off.
home=$(mktemp -d)
cache=$home/.cache
for tree in one two; do
  HOME=$home cmake --preset windows -B "build/wine-$tree" --fresh > /dev/null
  cmake --build "build/wine-$tree" > /dev/null
done
ctest --test-dir build/wine-one --output-on-failure -j 8 > build/wine-one.log &
one=$!
ctest --test-dir build/wine-two --output-on-failure -j 8 > build/wine-two.log &
two=$!
wait "$one" || { cat build/wine-one.log; exit 1; }
wait "$two" || { cat build/wine-two.log; exit 1; }
ls -A "$cache/sum_and_id"
test "$(ls "$cache"/sum_and_id/*/system.reg | wc -l)" -eq 1
test "$(ls -A "$home")" = .cache && test "$(ls -A "$cache")" = sum_and_id
prefix=$(dirname "$cache"/sum_and_id/*/system.reg)
env HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all "$wine" ping -n 300 127.0.0.1 \
  < /dev/null > /dev/null 2>&1 &
user_program=$!
ctest --test-dir build/wine-one --output-on-failure -j 8 > build/wine-one.log ||
  { cat build/wine-one.log; exit 1; }
kill -0 "$user_program"
end_wine "$cache/sum_and_id"
wait "$user_program" || true
test "$(ls -A "$home")" = .cache && test "$(ls -A "$cache")" = sum_and_id
rm -rf "$home"

# What configure says when tools are missing, outside CI (where a missing
# leg is an error), each hidden in a mount namespace: an empty node over
# mingw-w64's compiler, an empty folder over Wine's. The skip names exactly
# what is missing, and a tree whose tests run no Windows program prints no
# prefix. A tree configured with Wine, which is then hidden as if removed,
# skips the leg when configured again; a windows tree's tests then say that
# Wine is gone, and do not blame the prefix.
mingw_reason="x86_64-w64-mingw32-g++ (on Debian: apt-get install g++-mingw-w64-x86-64-posix)"
wine_reason="Wine (on Debian: apt-get install wine64)"
hide_mingw='mount --bind /dev/null "$(command -v x86_64-w64-mingw32-g++)"'
hide_wine="mount -t tmpfs tmpfs '$wine_folder'"
cmake --preset default -B build/wine-removed --fresh > /dev/null
cmake --preset windows -B build/wine-gone --fresh > /dev/null
cmake --build build/wine-gone > /dev/null
for hidden in mingw wine both removed; do
  case $hidden in
    mingw) hide=$hide_mingw reason="$mingw_reason not found" tree=build/no-$hidden fresh=--fresh ;;
    wine) hide=$hide_wine reason="$wine_reason not found" tree=build/no-$hidden fresh=--fresh ;;
    both) hide="$hide_mingw; $hide_wine" reason="$mingw_reason and $wine_reason not found"
      tree=build/no-$hidden fresh=--fresh ;;
    removed) hide=$hide_wine reason="$wine_reason not found" tree=build/wine-removed fresh= ;;
  esac
  unshare --mount sh -euc "mount --make-rprivate /; $hide
    env -u CI cmake --preset default -B $tree $fresh
    ctest --test-dir $tree -R '^windows\$' -V" > "$tree.log" 2>&1
  grep -q 'windows .*Skipped' "$tree.log"
  said "$tree.log" "skipped: $reason"
  if said "$tree.log" "Wine prefix for the tests"; then
    echo "$tree, which runs no Windows program, names a Wine prefix" >&2
    exit 1
  fi
done
unshare --mount sh -euc "mount --make-rprivate /; $hide_wine
  ! ctest --test-dir build/wine-gone -R '^wine_prefix\$' --output-on-failure" > build/wine-gone.log
said build/wine-gone.log "$wine, which configure found, is not there any more"

# Wine removed after configure, without a configure of the outer tree: the
# leg builds, runs none of its cases, and is reported skipped, with its
# reason. A Windows build that fails fails the leg, Wine or no Wine.
cmake --preset default -B build/leg-skipped --fresh > /dev/null
cmake --build build/leg-skipped > /dev/null
unshare --mount sh -euc "mount --make-rprivate /; $hide_wine
  env -u CI ctest --test-dir build/leg-skipped -R '^windows\$' -V" > build/leg-skipped.log
grep -q 'windows .*Skipped' build/leg-skipped.log
said build/leg-skipped.log "skipped: nothing here runs Windows programs: Wine, which configure found as $wine, is gone"
broken=$(mktemp -d)
git clone -q . "$broken"
printf '#ifdef _WIN32\n#error broken for Windows\n#endif\n' >> "$broken/31408도레미2.cpp"
cmake -S "$broken" -B "$broken/build" > /dev/null
cmake --build "$broken/build" > /dev/null
unshare --mount sh -euc "mount --make-rprivate /; $hide_wine
  ! env -u CI ctest --test-dir '$broken/build' -R '^windows\$' --output-on-failure" > build/leg-broken.log
said build/leg-broken.log "#error broken for Windows"
! grep -q 'windows .*Skipped' build/leg-broken.log
rm -rf "$broken"

# A folder named with -DWINEPREFIX that holds other files, or another Wine
# prefix (as ~/.wine), stops configure and is left exactly as it was; one
# of the tests' own that lost its system folder is named damaged, with how
# to make it anew; one whose path the tests cannot pass on, or a file,
# stops configure with one message that names it.
mkdir -p build/busy-prefix build/user-prefix/drive_c/windows/system32 build/damaged-prefix
echo notes > build/busy-prefix/notes.txt
for folder in user-prefix damaged-prefix; do
  echo 'WINE REGISTRY Version 2' > "build/$folder/system.reg"
done
touch build/user-prefix/drive_c/windows/system32/kernel32.dll build/damaged-prefix/sum_and_id-prefix.txt
for busy in busy-prefix user-prefix damaged-prefix; do
  before=$(ls -lAR --time-style=full-iso "build/$busy")
  ! cmake --preset default -B build/busy --fresh -DWINEPREFIX="$PWD/build/$busy" > build/busy.log 2>&1
  case $busy in
    damaged-prefix) said build/busy.log "$PWD/build/$busy is damaged" ;;
    *) said build/busy.log "$PWD/build/$busy, is a file, or a folder that holds what these tests did not make there" ;;
  esac
  test "$(ls -lAR --time-style=full-iso "build/$busy")" = "$before"
done
for bad in "/tmp/semi;colon|holds ';'" "/tmp/new
line|holds a newline" '/tmp/a"quote|holds '"'\"'" "/tmp/a[b|holds '[' without its pair" \
    "/tmp/a*b|holds '*'" "/tmp/a?b|holds '?'" "$PWD/build/busy-prefix/notes.txt|is a file"; do
  ! cmake --preset default -B build/bad-prefix --fresh -DWINEPREFIX="${bad%%|*}" > build/bad-prefix.log 2>&1
  said build/bad-prefix.log "${bad#*|}"
  test ! -e /tmp/semi
done
rm -r build/busy-prefix build/user-prefix build/damaged-prefix

# A prefix path whose brackets stand for themselves: a first run
# killed while Wine makes the prefix, beside a folder whose name the
# brackets would match as a pattern, which then keeps its files; the next
# run makes the prefix whole.
globs=$(mktemp -d)
mkdir "$globs/wq1" && echo keep > "$globs/wq1/notes.txt"
cmake --preset windows -B build/glob-prefix --fresh "-DWINEPREFIX=$globs/wq[12]" > /dev/null
cmake --build build/glob-prefix > /dev/null
setsid ctest --test-dir build/glob-prefix -R '^wine_prefix$' > /dev/null 2>&1 &
killed=$!
until [ -e "$globs/wq[12].making/1/prefix/drive_c" ]; do sleep 0.1; done
sleep 2
kill -KILL -- "-$killed"
wait "$killed" || true
ctest --test-dir build/glob-prefix -j 8 --output-on-failure > build/glob-prefix.log ||
  { cat build/glob-prefix.log; exit 1; }
test "$(ls -A "$globs/wq1")" = notes.txt && test "$(cat "$globs/wq1/notes.txt")" = keep
test -e "$globs/wq[12]/system.reg" && test -e "$globs/wq[12]/sum_and_id-prefix.txt"
test -z "$(ls "$globs/wq[12].making")" || test "$(ls "$globs/wq[12].making")" = 1.lock
end_wine "$globs"
rm -rf "$globs"

# A user with no home and a PATH without /usr/bin, holding only the tools
# that the build and the cases start by name: the leg runs with the compiler
# and the Wine that configure found, and the prefix lies in the build tree's
# wine/.
tools=$(mktemp -d)
for tool in make c++ as ld env sh cat; do ln -s "$(command -v "$tool")" "$tools/"; done
env -u HOME PATH="$tools" /usr/bin/cmake --preset default -B build/no-home --fresh > /dev/null
env -u HOME PATH="$tools" /usr/bin/cmake --build build/no-home > /dev/null
env -u HOME PATH="$tools" /usr/bin/ctest --test-dir build/no-home -R '^windows$' --output-on-failure
ls build/no-home/wine/wine-*/system.reg
test ! -e build/no-home/tests/windows/1/wine
end_wine "$PWD/build/no-home/wine"
rm -r "$tools"

# A HOME that Wine refuses without a WINEPREFIX: the tests give it one, so
# configure finds Wine and the cases run. A Wine that does not run says
# why, in its own words, and is not taken for a missing one.
shared=$(dirname "$HOME"/.cache/sum_and_id/wine-*/system.reg)
HOME= cmake --preset windows -B build/wine-no-home --fresh -DWINEPREFIX="$shared" > /dev/null
cmake --build build/wine-no-home > /dev/null
HOME=relative ctest --test-dir build/wine-no-home -j 8 --output-on-failure > build/wine-no-home.log ||
  { cat build/wine-no-home.log; exit 1; }
broken=$(mktemp -d)
printf '#!/bin/sh\necho "wine: it cannot run here" >&2\nexit 1\n' > "$broken/wine64"
chmod +x "$broken/wine64"
! cmake --preset windows -B build/wine-broken --fresh -DWINE="$broken/wine64" > build/wine-broken.log 2>&1
said build/wine-broken.log "does not run here (1): wine: it cannot run here"
! said build/wine-broken.log "not found"
rm -rf "$broken"

# A prefix that is another user's: Wine's server says so, and the set-up
# shows it. A hung server (stopped) ends a case in its time, not never, and
# the set-up says how to end it.
cmake --preset windows -B build/wine-other --fresh -DWINEPREFIX="$PWD/build/other-prefix" > /dev/null
cmake --build build/wine-other > /dev/null
ctest --test-dir build/wine-other -R '^wine_prefix$' > /dev/null
end_wine "$PWD/build"
chown -R nobody build/other-prefix
! ctest --test-dir build/wine-other -R '^plain$' --output-on-failure > build/wine-other.log 2>&1
said build/wine-other.log "is not owned by you"
chown -R root build/other-prefix
ctest --test-dir build/wine-other -R '^wine_prefix$' > /dev/null
for environ in $(grep -lszx "WINEPREFIX=$PWD/build/other-prefix" /proc/[0-9]*/environ); do
  pid=${environ#/proc/} && pid=${pid%/environ}
  case $(cat "/proc/$pid/comm") in wineserver*) server=$pid ;; esac
done
kill -STOP "$server"
start=$SECONDS
! ctest --test-dir build/wine-other -R '^plain$' -FA '.*' > build/wine-hung.log 2>&1
grep -q 'plain .*Timeout' build/wine-hung.log
! ctest --test-dir build/wine-other -R '^plain$' --output-on-failure > build/wine-hung.log 2>&1
kill -CONT "$server"
said build/wine-hung.log "where its server no longer answers, end it (WINEPREFIX=$PWD/build/other-prefix"
test $((SECONDS - start)) -lt 240
end_wine "$PWD/build"
rm -rf build/other-prefix

# A Wine whose program ends with status 1, silently, on every other start:
# nothing runs it again, and the run fails, naming the cases, in a windows
# tree whose path holds brackets.
flaky=$(mktemp -d)
printf '#!/bin/sh\ncase "$1" in *.exe)\n  n=$(cat %s/count 2>/dev/null || echo 0); echo $((n + 1)) > %s/count\n  [ $((n %% 2)) -eq 0 ] && exit 1 ;;\nesac\nexec %s "$@"\n' \
  "$flaky" "$flaky" "$wine" > "$flaky/wine64"
chmod +x "$flaky/wine64"
flaky_tree="build/wine flaky [1]"
cmake --preset windows -B "$flaky_tree" -G Ninja --fresh -DWINE="$flaky/wine64" > /dev/null
cmake --build "$flaky_tree" > /dev/null
! ctest --test-dir "$flaky_tree" -j 8 --output-on-failure > build/wine-flaky.log 2>&1
said build/wine-flaky.log "exit status: expected 0, actual 1"
rm -rf "$flaky"
