#!/usr/bin/env bash
# Usage: bash .ci/check_wine.sh (from .ci/run)
# The tests' Wine prefix and what configure says about Wine: three first
# runs at once make one prefix and leave the home alone; the caller's Wine
# settings; a making killed half way; a Wine upgrade, in a cache folder whose
# brackets would match a sibling as a pattern; a cache folder that the
# tests' lists cannot take; a disk that fills during the making; tools
# hidden; a leg that runs no case, or whose build fails; a home
# that cannot be written, no home, a HOME that Wine refuses without a
# prefix, a Wine that does not run, a prefix of another user's and a hung
# server, in Wine's own words or in a bounded time; a program that fails on
# every other start; a start that finds the address of Windows' shared
# user data taken.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh

# Three build trees testing under Wine at once, for a user whose home holds
# nothing yet: all pass, one of them makes the prefix while the others wait,
# so that the cache never holds much more than it, and the home then holds
# the cache folder alone (Wine's menu builder writes nothing there). A
# Windows program of the user's in that prefix runs on through a test run,
# and writes nothing into the home either: the prefix has the menu builder off.
home=$(mktemp -d)
cache=$home/.cache
for tree in one two three; do
  env -u XDG_CACHE_HOME HOME="$home" cmake --preset windows -B "build/wine-$tree" --fresh > /dev/null
  cmake --build "build/wine-$tree" > /dev/null
done
wine=$(cached WINE build/wine-one)
wineserver=$(cached WINESERVER build/wine-one)
runs=()
for tree in one two three; do
  ctest --test-dir "build/wine-$tree" --output-on-failure -j 8 > "build/wine-$tree.log" &
  runs+=($!)
done
largest=0
while kill -0 "${runs[@]}" 2> /dev/null; do
  size=$(du -sk "$cache" 2> /dev/null | cut -f1) || size=0
  [ "${size:-0}" -le "$largest" ] || largest=$size
  sleep 0.2
done
for tree in one two three; do
  wait "${runs[0]}" || { cat "build/wine-$tree.log"; exit 1; }
  runs=("${runs[@]:1}")
done
prefix=$(dirname "$cache"/sum_and_id/*/system.reg)
test "$(ls -A "$cache/sum_and_id")" = "$(printf 'lock\n%s' "${prefix##*/}")"
final=$(du -sk "$cache" | cut -f1)
echo "the cache: at most $largest KB, then $final KB"
test "$largest" -le $((final * 5 / 4))
test "$(ls -A "$home")" = .cache && test "$(ls -A "$cache")" = sum_and_id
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

# The README's test command, first run and warm, with the caller's Wine
# settings: WINEARCH=win32, as guides for old games have users set, and
# WINESERVER, WINELOADER and WINEDLLPATH naming what is not there. The
# caller's TMPDIR holds the server's socket folder (which the prefix's file
# wineserver names), for the case that clears the environment too: none
# lies in /tmp.
settings=$(mktemp -d)
git clone -q . "$settings/source"
mkdir "$settings/tmp"
for run in first warm; do
  (cd "$settings/source" && WINEARCH=win32 WINESERVER=/nowhere/wineserver WINELOADER=/nowhere/wine \
    WINEDLLPATH=/nowhere XDG_CACHE_HOME="$settings/cache" TMPDIR="$settings/tmp" \
    cmake --workflow --preset default --fresh) \
    > "build/wine-settings-$run.log" 2>&1 || { cat "build/wine-settings-$run.log"; exit 1; }
done
socket_folder=$(cat "$settings"/cache/sum_and_id/wine-*/wineserver)
test -d "$settings/tmp/$socket_folder" && test ! -e "/tmp/$socket_folder"
end_wine "$settings/cache/sum_and_id"
rm -rf "$settings"

# A first run killed while Wine makes the prefix leaves nothing under the
# prefix's name, and the next run makes it whole. Then a Wine upgrade,
# stood in for by a loader that names another version: the new prefix is
# made, and the old one goes. The cache folder's brackets match a sibling
# as a pattern, and the sibling keeps its files.
globs=$(mktemp -d)
mkdir -p "$globs/c1/sum_and_id" && echo keep > "$globs/c1/sum_and_id/notes.txt"
upgraded=$globs/c[12]/sum_and_id
XDG_CACHE_HOME="$globs/c[12]" cmake --preset windows -B build/wine-upgrade --fresh > /dev/null
cmake --build build/wine-upgrade > /dev/null
setsid ctest --test-dir build/wine-upgrade -R '^wine_prefix$' > /dev/null 2>&1 &
killed=$!
until [ -e "$upgraded/making/drive_c" ]; do sleep 0.1; done
sleep 2
kill -KILL -- "-$killed"
wait "$killed" || true
test "$(ls -A "$upgraded")" = "$(printf 'lock\nmaking')"
ctest --test-dir build/wine-upgrade -j 8 --output-on-failure > build/wine-upgrade.log ||
  { cat build/wine-upgrade.log; exit 1; }
old=$(dirname "$upgraded"/*/user.reg)
test "$(ls -A "$upgraded")" = "$(printf 'lock\n%s' "${old##*/}")"
printf '#!/bin/sh\n[ "$1" != --version ] || { echo "wine-99.0 (Upgrade 99.0-1)"; exit; }\nexec %s "$@"\n' \
  "$wine" > "$globs/wine64"
chmod +x "$globs/wine64"
XDG_CACHE_HOME="$globs/c[12]" cmake --preset windows -B build/wine-upgrade -DWINE="$globs/wine64" > /dev/null
ctest --test-dir build/wine-upgrade -j 8 --output-on-failure > build/wine-upgrade.log ||
  { cat build/wine-upgrade.log; exit 1; }
ls -A "$upgraded"
test "$(ls -A "$upgraded")" = "$(printf 'lock\nwine-99.0-Upgrade-99.0-1')"
test -e "$upgraded/wine-99.0-Upgrade-99.0-1/user.reg"
test "$(ls -A "$globs/c1/sum_and_id")" = notes.txt && test "$(cat "$globs/c1/sum_and_id/notes.txt")" = keep
end_wine "$upgraded"
rm -rf "$globs"

# A cache folder whose path holds ';' or a bracket without its pair, which
# would split it in the tests' lists, stops configure.
odd=$(mktemp -d)
for bad in "semi;colon@holds ';'" "a[b@holds '[' without its pair"; do
  ! XDG_CACHE_HOME="$odd/${bad%%@*}" cmake --preset windows -B build/bad-cache --fresh \
    > build/bad-cache.log 2>&1
  said build/bad-cache.log "$odd/${bad%%@*}/sum_and_id, ${bad#*@}, which the tests cannot take"
done
rm -r "$odd" build/bad-cache

# A disk that fills while Wine makes the prefix, from a little short of
# what it needs, in steps of 8 KB: each run makes the prefix whole, with its
# three registry files and the menu builder off, or fails and leaves
# nothing under the prefix's name; at least one fails. The cache folder is
# a tmpfs of the size given in KB, in a mount namespace; the run leaves in
# build/wine-full.used the KB it took.
in_tmpfs() {
  unshare --mount bash -euc '
    mount --make-rprivate /
    folder=$(mktemp -d)
    mount -t tmpfs -o "size=$1k" tmpfs "$folder"
    XDG_CACHE_HOME=$folder cmake --preset windows -B build/wine-full > /dev/null
    status=0
    ctest --test-dir build/wine-full -R "^wine_prefix\$" --output-on-failure > build/wine-full.log 2>&1 ||
      status=$?
    for prefix in "$folder"/sum_and_id/*/; do WINEPREFIX=$prefix "$2" -k 2> /dev/null || true; done
    prefix=$(echo "$folder"/sum_and_id/wine-*)
    if [ "$status" -eq 0 ]; then
      test -s "$prefix/system.reg" && test -s "$prefix/userdef.reg" &&
        grep -qxF "\"winemenubuilder.exe\"=\"\"" "$prefix/user.reg" || exit 99
    elif [ -e "$prefix" ]; then
      exit 98
    fi
    df --output=used -k "$folder" | tail -1 > build/wine-full.used
    exit "$status"' bash "$@"
}
cmake --preset windows -B build/wine-full --fresh > /dev/null
cmake --build build/wine-full > /dev/null
in_tmpfs 2000000 "$wineserver"
need=$(cat build/wine-full.used)
full=
for size in $(seq $((need - 48)) 8 $((need + 8))); do
  status=0
  in_tmpfs "$size" "$wineserver" || status=$?
  echo "a prefix that takes $need KB, on a disk of $size KB: status $status"
  case $status in
    0) ;;
    8) full=1 ;;
    *) cat build/wine-full.log; exit 1 ;;
  esac
done
test -n "$full"

# What configure says when tools are missing, outside CI (where a missing
# leg is an error), each hidden in a mount namespace: an empty node over
# mingw-w64's compiler, an empty folder over Wine's, an empty node over
# Wine's preloader. The skip names exactly what is missing, and a tree
# whose tests run no Windows program prints no prefix.
wine_folder=$(dirname "$wine")
mingw_reason="x86_64-w64-mingw32-g++ (on Debian: apt-get install g++-mingw-w64-x86-64-posix)"
wine_reason="Wine (on Debian: apt-get install wine64 wine64-preloader)"
hide_mingw='mount --bind /dev/null "$(command -v x86_64-w64-mingw32-g++)"'
hide_wine="mount -t tmpfs tmpfs '$wine_folder'"
for hidden in mingw wine preloader both; do
  case $hidden in
    mingw) hide=$hide_mingw reason="$mingw_reason not found" ;;
    wine) hide=$hide_wine reason="$wine_reason not found" ;;
    preloader) hide="mount --bind /dev/null '$wine_folder/wine64-preloader'" reason="$wine_reason not found" ;;
    both) hide="$hide_mingw; $hide_wine" reason="$mingw_reason and $wine_reason not found" ;;
  esac
  tree=build/no-$hidden
  unshare --mount sh -euc "mount --make-rprivate /; $hide
    env -u CI cmake --preset default -B $tree --fresh
    ctest --test-dir $tree -R '^windows\$' -V" > "$tree.log" 2>&1
  grep -q 'windows .*Skipped' "$tree.log"
  said "$tree.log" "skipped: $reason"
  if said "$tree.log" "Wine prefix for the tests"; then
    echo "$tree, which runs no Windows program, names a Wine prefix" >&2
    exit 1
  fi
done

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

# A home that cannot be written: the set-up says which folder, and how to
# name another.
home=$(mktemp -d)
env -u XDG_CACHE_HOME HOME="$home" cmake --preset windows -B build/wine-read-only --fresh > /dev/null
cmake --build build/wine-read-only > /dev/null
unshare --mount sh -euc 'mount --make-rprivate /
  mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"
  ! ctest --test-dir build/wine-read-only -R "^wine_prefix\$" --output-on-failure' sh "$home" \
  > build/wine-read-only.log 2>&1
said build/wine-read-only.log "The tests cannot write their Wine's folder $home/.cache/sum_and_id ("
said build/wine-read-only.log "): set XDG_CACHE_HOME to a folder that they can write"
rmdir "$home"

# A user with no home and a PATH without /usr/bin, holding only the tools
# that the build and the cases start by name: the leg runs with the compiler
# and the Wine that configure found, and the prefix lies in its build tree.
tools=$(mktemp -d)
for tool in make c++ as ld env sh cat ls; do ln -s "$(command -v "$tool")" "$tools/"; done
env -u HOME -u XDG_CACHE_HOME PATH="$tools" /usr/bin/cmake --preset default -B build/no-home --fresh > /dev/null
env -u HOME -u XDG_CACHE_HOME PATH="$tools" /usr/bin/cmake --build build/no-home > /dev/null
env -u HOME -u XDG_CACHE_HOME PATH="$tools" /usr/bin/ctest --test-dir build/no-home -R '^windows$' \
  --output-on-failure
ls build/no-home/tests/windows/wine/wine-*/system.reg
end_wine "$PWD/build/no-home/tests/windows/wine"
rm -r "$tools"

# A HOME that Wine refuses without a WINEPREFIX: the tests give it one, so
# configure finds Wine and the cases run. A Wine that does not run says
# why, in its own words, and is not taken for a missing one.
shared_cache=${XDG_CACHE_HOME:-$HOME/.cache}
HOME= XDG_CACHE_HOME=$shared_cache cmake --preset windows -B build/wine-no-home --fresh > /dev/null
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
XDG_CACHE_HOME=$PWD/build/other-cache cmake --preset windows -B build/wine-other --fresh > /dev/null
cmake --build build/wine-other > /dev/null
ctest --test-dir build/wine-other -R '^wine_prefix$' > /dev/null
end_wine "$PWD/build/other-cache/sum_and_id"
other=$(dirname build/other-cache/sum_and_id/*/system.reg)
chown -R nobody "$other"
! ctest --test-dir build/wine-other -R '^plain$' --output-on-failure > build/wine-other.log 2>&1
said build/wine-other.log "is not owned by you"
chown -R root "$other"
ctest --test-dir build/wine-other -R '^wine_prefix$' > /dev/null
for environ in $(grep -lszx "WINEPREFIX=$PWD/$other" /proc/[0-9]*/environ); do
  pid=${environ#/proc/} && pid=${pid%/environ}
  case $(cat "/proc/$pid/comm") in wineserver*) server=$pid ;; esac
done
kill -STOP "$server"
start=$SECONDS
! ctest --test-dir build/wine-other -R '^plain$' -FA '.*' > build/wine-hung.log 2>&1
grep -q 'plain .*Timeout' build/wine-hung.log
! ctest --test-dir build/wine-other -R '^plain$' --output-on-failure > build/wine-hung.log 2>&1
kill -CONT "$server"
said build/wine-hung.log "where its server no longer answers, end it (WINEPREFIX=$PWD/$other"
test $((SECONDS - start)) -lt 240
end_wine "$PWD/build/other-cache/sum_and_id"
rm -rf build/other-cache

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

# Wine's preloader reserves the address of Windows' shared user data,
# 0x7ffe0000, before anything else lies there; the kernel puts the loader's
# heap there now and then, and a page that a library preloaded into the
# loader maps there stands in for it. With the preloader, and the caller's
# WINELOADERNOEXEC=1, which would skip it, every case passes; with it
# skipped, a start ends with status 1 and no word, and the cases fail.
taken=$(mktemp -d)
printf '%s\n' '#define _GNU_SOURCE' '#include <sys/mman.h>' \
  '__attribute__((constructor)) static void take(void)' \
  '{ mmap((void *)0x7ffe0000, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0); }' \
  > "$taken/taken.c"
cc -shared -fPIC -o "$taken/taken.so" "$taken/taken.c"
for preloader in used skipped; do
  skip=
  [ "$preloader" = used ] || skip='WINELOADERNOEXEC=1; export WINELOADERNOEXEC; '
  printf '#!/bin/sh\ncase "$1" in *.exe) %sLD_PRELOAD=%s/taken.so; export LD_PRELOAD ;; esac\nexec %s "$@"\n' \
    "$skip" "$taken" "$wine" > "$taken/wine64"
  chmod +x "$taken/wine64"
  cmake --preset windows -B build/wine-taken --fresh -DWINE="$taken/wine64" > /dev/null
  cmake --build build/wine-taken > /dev/null
  if [ "$preloader" = used ]; then
    WINELOADERNOEXEC=1 ctest --test-dir build/wine-taken -j 8 --output-on-failure > build/wine-taken.log ||
      { cat build/wine-taken.log; exit 1; }
  else
    ! ctest --test-dir build/wine-taken -j 8 --output-on-failure > build/wine-taken.log 2>&1
    said build/wine-taken.log "plain: exit status: expected 0, actual 1"
  fi
done
rm -rf "$taken"
