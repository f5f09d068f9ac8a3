#!/usr/bin/env bash
# Usage: bash .ci/check_full_disk.sh (from .ci/run)
# A full disk fails the packing and dpkg-buildpackage with the system's
# message, and leaves no archive, checksum file or .deb under its name that
# is not whole: archive.cmake into a tmpfs of each size from 4 KB to 24 KB,
# and package builds whose parent folder is a tmpfs of each size from 4 KB
# to 32 KB.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default -B build/full-disk --fresh -DBUILD_TESTING=OFF > /dev/null
cmake --build build/full-disk > /dev/null
clone=$(mktemp -d)
git clone -q . "$clone"

# Runs a command with a tmpfs of the size given over a new folder, FULL, in
# a mount namespace, and checks what it left there: each file whole. Returns
# 0 if the command passed, 3 if it failed with the system's message.
on_full_disk() {
  unshare --mount bash -euc '
    mount --make-rprivate /
    export FULL=$(mktemp -d)
    mount -t tmpfs -o "size=$1" tmpfs "$FULL"
    status=0
    bash -euc "$2" > build/full-disk.log 2>&1 || status=$?
    echo "$1: status $status, $(ls "$FULL" | tr "\n" " ")"
    for checksum in "$FULL"/*.sha256; do
      [ -e "$checksum" ] && (cd "$FULL" && sha256sum -c --quiet "${checksum##*/}")
    done
    for archive in "$FULL"/*.tar.gz; do
      [ -e "$archive" ] && test -e "$archive.sha256"
    done
    for deb in "$FULL"/*.deb; do
      [ -e "$deb" ] && dpkg-deb --info "$deb" > /dev/null
    done
    [ "$status" -eq 0 ] && exit 0
    # sha256sum, run in an empty environment, names no reason.
    tr -s " \n" "  " < build/full-disk.log |
      grep -q "No space left on device\|sha256sum: write error" && exit 3
    cat build/full-disk.log
    exit 1' bash "$@"
}

# Each size passes, or fails for want of space; at least one fails so.
each_size() {
  local command=$1 size status full=
  shift
  for size in "$@"; do
    status=0
    on_full_disk "${size}k" "$command" || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 3 ]
    [ "$status" -eq 0 ] || full=1
  done
  test -n "$full"
}
each_size 'cmake -DTREE=build/full-disk -DCONFIG=Release -DDIRECTORY="$FULL" -P cmake/archive.cmake' $(seq 4 4 24)
each_size "mkdir \"\$FULL/sum-and-id\" && mount --bind '$clone' \"\$FULL/sum-and-id\"
  cd \"\$FULL/sum-and-id\" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b --no-sign" $(seq 4 4 32)
rm -rf "$clone"
