#!/usr/bin/env bash
# Usage: bash .ci/check_wine.sh (from .ci/run, after build/default is configured)
# The tests' Wine prefix and what configure says about Wine: three first
# runs at once make one prefix and leave the home alone; tools hidden or
# removed; a named folder that is foreign, a file, a symlink, or read-only;
# a making killed half way, beside a folder that its brackets would match; a
# disk that fills during the making; a leg that runs no case, or whose
# build fails; a HOME that Wine refuses without a prefix, a Wine that does
# not run, a prefix of another user's and a hung server, in Wine's own words
# or in a bounded time; a program that fails on every other start.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh
wine=$(cached WINE build/default)
wine_folder=$(dirname "$wine")

# Three build trees testing under Wine at once, for a user whose home holds
# nothing yet: all pass, one of them makes the prefix while the others wait,
# so that the cache never holds much more than it, and the home then holds
# the cache folder alone (Wine's menu builder writes nothing there). A
# Windows program of the user's in that prefix runs on through a test run,
# and writes nothing into the home either: the prefix has the menu builder off.
home=$(mktemp -d)
cache=$home/.cache
for tree in one two three; do
  HOME=$home cmake --preset windows -B "build/wine-$tree" --fresh > /dev/null
  cmake --build "build/wine-$tree" > /dev/null
done
runs=()
for tree in one two three; do
  ctest --test-dir "build/wine-$tree" --output-on-failure -j 8 > "build/wine-$tree.log" &
  runs+=($!)
done
largest=0
while kill -0 "${runs[@]}" 2> /dev/null; do
  size=$(du -sk "$cache" 2> /dev/null | cut -f1)
  [ "${size:-0}" -le "$largest" ] || largest=$size
  sleep 0.2
done
for tree in one two three; do
  wait "${runs[0]}" || { cat "build/wine-$tree.log"; exit 1; }
  runs=("${runs[@]:1}")
done
ls -A "$cache/sum_and_id"
prefix=$(dirname "$cache"/sum_and_id/*/system.reg)
test "$(ls -A "$cache/sum_and_id")" = "$(printf 'CACHEDIR.TAG\nlock\n%s' "${prefix##*/}")"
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

# A folder named with -DSUM_AND_ID_WINE_CACHE that holds other files, or
# another Wine prefix (as ~/.wine), or that is a file, stops configure and
# is left exactly as it was. A symlink to an empty folder is the tests' own:
# the prefix is made in the folder it names. Each first run killed while
# Wine makes the prefix in a folder whose brackets would match a sibling as
# a pattern: the sibling keeps its files, nothing is written beside the
# folder, and the next run makes the prefix whole.
mkdir -p build/busy-cache build/user-cache/drive_c/windows/system32
echo notes > build/busy-cache/notes.txt
echo 'WINE REGISTRY Version 2' > build/user-cache/system.reg
touch build/user-cache/drive_c/windows/system32/kernel32.dll
for busy in busy-cache user-cache busy-cache/notes.txt; do
  before=$(ls -lAR --time-style=full-iso build/busy-cache build/user-cache)
  ! cmake --preset default -B build/busy --fresh -DSUM_AND_ID_WINE_CACHE="$PWD/build/$busy" > build/busy.log 2>&1
  said build/busy.log "$PWD/build/$busy, is a file, or holds what the tests did not make there"
  test "$(ls -lAR --time-style=full-iso build/busy-cache build/user-cache)" = "$before"
done
rm -r build/busy-cache build/user-cache
# A folder that its user can write but not read (file(GLOB) lists nothing
# there) is not taken for empty. The user configures a clone of its own,
# as the checkout's folders may be closed to it.
unreadable=$(mktemp -d)
git clone -q . "$unreadable/source"
mkdir -p "$unreadable/mine/making" && echo draft > "$unreadable/mine/making/draft.txt"
chmod 0333 "$unreadable/mine"
chown -R nobody "$unreadable"
! runuser -u nobody -- env HOME="$unreadable" cmake -S "$unreadable/source" --preset windows \
  -B "$unreadable/tree" -DSUM_AND_ID_WINE_CACHE="$unreadable/mine" > build/unreadable.log 2>&1
said build/unreadable.log "$unreadable/mine, is a file, or holds what the tests did not make there"
chmod 0755 "$unreadable/mine"
test "$(ls -A "$unreadable/mine")" = making && test "$(cat "$unreadable/mine/making/draft.txt")" = draft
rm -rf "$unreadable"
# A folder whose path Wine or the tests' lists cannot take stops configure,
# and nothing is written beside it; so does a WINEPREFIX that named the
# prefix before. A relative folder given as a PATH lies in the build tree.
odd=$(mktemp -d)
for bad in "semi;colon@holds ';'" "new
line@holds a newline" 'a"quote@holds '"'\"'" "a[b@holds '[' without its pair" "a*b@holds '*'" \
    "a?b@holds '?'" "a|b@holds '|'"; do
  ! cmake --preset windows -B build/bad-cache --fresh -DSUM_AND_ID_WINE_CACHE="$odd/${bad%%@*}" > build/bad-cache.log 2>&1
  said build/bad-cache.log "${bad#*@}, which Wine or the tests cannot take"
  test -z "$(ls -A "$odd")"
done
rmdir "$odd"
! cmake --preset windows -B build/bad-cache --fresh -DWINEPREFIX=/tmp/prefix > build/bad-cache.log 2>&1
said build/bad-cache.log "WINEPREFIX=/tmp/prefix names no folder for the tests any more"
cmake --preset windows -B build/bad-cache --fresh -DSUM_AND_ID_WINE_CACHE:PATH=relative > build/bad-cache.log
said build/bad-cache.log "Wine prefix for the tests: $PWD/build/bad-cache/relative/wine-"
rm -r build/bad-cache
globs=$(mktemp -d)
mkdir "$globs/wq1" "$globs/empty" && echo keep > "$globs/wq1/notes.txt"
ln -s empty "$globs/link"
cmake --preset windows -B build/glob-cache --fresh "-DSUM_AND_ID_WINE_CACHE=$globs/wq[12]" > /dev/null
cmake --build build/glob-cache > /dev/null
setsid ctest --test-dir build/glob-cache -R '^wine_prefix$' > /dev/null 2>&1 &
killed=$!
until [ -e "$globs/wq[12]/making/drive_c" ]; do sleep 0.1; done
sleep 2
kill -KILL -- "-$killed"
wait "$killed" || true
ctest --test-dir build/glob-cache -j 8 --output-on-failure > build/glob-cache.log ||
  { cat build/glob-cache.log; exit 1; }
test "$(ls -A "$globs/wq1")" = notes.txt && test "$(cat "$globs/wq1/notes.txt")" = keep
test -e "$globs"/wq[[]12]/wine-*/user.reg && test ! -e "$globs/wq[12]/making"
# A link planted as the making folder is removed, not followed.
cmake --preset windows -B build/glob-cache -DSUM_AND_ID_WINE_CACHE="$globs/link" > /dev/null
ln -s ../wq1 "$globs/empty/making"
ctest --test-dir build/glob-cache -R '^plain$' --output-on-failure > /dev/null
test -e "$globs"/empty/wine-*/system.reg && test -L "$globs/link"
test "$(ls -A "$globs/wq1")" = notes.txt
test "$(ls -A "$globs" | tr '\n' ' ')" = "empty link wq1 wq[12] "
end_wine "$globs/wq[12]"
end_wine "$globs/empty"
rm -rf "$globs"

# A disk that fills while Wine makes the prefix, from a little short of
# what it needs, in steps of 8 KB: each run makes the prefix whole, with its
# three registry files and the menu builder off, or fails, saying that the
# disk is full; at least one fails so. The folder is a mount point, a tmpfs
# of the size given in KB, in a mount namespace; the run leaves in
# build/wine-full.used the KB it took.
wineserver=$(cached WINESERVER build/default)
in_tmpfs() {
  unshare --mount bash -euc '
    mount --make-rprivate /
    folder=$(mktemp -d)
    mount -t tmpfs -o "size=$1k" tmpfs "$folder"
    cmake --preset windows -B build/wine-full -DSUM_AND_ID_WINE_CACHE="$folder" > /dev/null
    status=0
    ctest --test-dir build/wine-full -R "^wine_prefix\$" --output-on-failure > build/wine-full.log 2>&1 ||
      status=$?
    for prefix in "$folder"/*/; do WINEPREFIX=$prefix "$2" -k 2> /dev/null || true; done
    if [ "$status" -eq 0 ]; then
      prefix=$(echo "$folder"/wine-*)
      test -s "$prefix/system.reg" && test -s "$prefix/userdef.reg" &&
        grep -qxF "\"winemenubuilder.exe\"=\"\"" "$prefix/user.reg" || exit 99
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
    8) said build/wine-full.log "the disk is full" || { cat build/wine-full.log; exit 1; }; full=1 ;;
    *) cat build/wine-full.log; exit 1 ;;
  esac
done
test -n "$full"

# A home that cannot be written stops configure, saying why and where, and
# so does a disk too full for the folder's tag, which is left out.
tagless=$(mktemp -d)
unshare --mount sh -euc 'mount --make-rprivate /
  mount -t tmpfs -o size=64k tmpfs "$1"
  head -c 1M /dev/zero > "$1/filler" 2> /dev/null || true
  ! cmake --preset windows -B build/wine-tagless --fresh -DSUM_AND_ID_WINE_CACHE="$1/cache"
  test ! -e "$1/cache/CACHEDIR.TAG"' sh "$tagless" > build/wine-tagless.log 2>&1
said build/wine-tagless.log "was not written whole: the disk is full"
rmdir "$tagless"
home=$(mktemp -d)
unshare --mount sh -euc 'mount --make-rprivate /
  mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"
  ! HOME=$1 cmake --preset windows -B build/wine-read-only --fresh' sh "$home" > build/wine-read-only.log 2>&1
said build/wine-read-only.log "The tests cannot write their Wine's folder $home/.cache/sum_and_id ("
said build/wine-read-only.log "): set XDG_CACHE_HOME, or name another folder with -DSUM_AND_ID_WINE_CACHE"
rmdir "$home"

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
test ! -e build/no-home/tests/windows/wine
end_wine "$PWD/build/no-home/wine"
rm -r "$tools"

# A HOME that Wine refuses without a WINEPREFIX: the tests give it one, so
# configure finds Wine and the cases run. A Wine that does not run says
# why, in its own words, and is not taken for a missing one.
HOME= cmake --preset windows -B build/wine-no-home --fresh -DSUM_AND_ID_WINE_CACHE="$HOME/.cache/sum_and_id" > /dev/null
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
cmake --preset windows -B build/wine-other --fresh -DSUM_AND_ID_WINE_CACHE="$PWD/build/other-cache" > /dev/null
cmake --build build/wine-other > /dev/null
ctest --test-dir build/wine-other -R '^wine_prefix$' > /dev/null
end_wine "$PWD/build/other-cache"
other=$(dirname build/other-cache/*/system.reg)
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
end_wine "$PWD/build/other-cache"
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
