#!/usr/bin/env bash
# Usage: bash .ci/check_hosts.sh (from .ci/run)
# The tests on hosts that CI stands in for: one without /dev/full, a
# Windows host, a host that cannot run arm64 programs, and an arm64 host.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh
# In a clone of its own, whose preset trees no other check uses.
clone=$(mktemp -d)
git clone -q . "$clone"
cd "$clone" && mkdir build

# A host without /dev/full (macOS, the BSDs), stood in for by a mount
# namespace whose /dev holds only the nodes that the tests use.
unshare --mount sh -euc '
  mount --make-rprivate /
  dev=$(mktemp -d)
  mount -t tmpfs tmpfs "$dev"
  for node in null zero random urandom; do
    touch "$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  ln -s /proc/self/fd "$dev/fd"
  mount --rbind "$dev" /dev
  test ! -e /dev/full
  exec cmake --workflow --preset default --fresh'

# A Windows host, stood in for by the toolchain without cross-compiling: its
# own tests are the Windows tests, and it defines no Wine leg.
cmake --preset windows -B build/windows-host -DCMAKE_CROSSCOMPILING=FALSE --fresh
if ctest --test-dir build/windows-host -N | grep -q ': windows$'; then
  echo "a Windows-host configure defines the Wine leg" >&2
  exit 1
fi
cmake --build build/windows-host
ctest --test-dir build/windows-host --output-on-failure --no-tests=error

# A cross build on a host that cannot run its programs: without qemu-user
# (an empty node over it), the arm64 workflow still builds and reports the
# cases skipped, and configure says why. Outside CI, where that is an
# error. The arm64 release, whose program must run before it is packed,
# stops at configure instead.
unshare --mount sh -euc '
  mount --make-rprivate /
  mount --bind /dev/null "$(command -v qemu-aarch64)"
  env -u CI cmake --workflow --preset arm64 --fresh > build/arm64-no-qemu.log 2>&1
  ! env -u CI cmake --workflow --preset release-arm64 --fresh > build/release-arm64-no-qemu.log 2>&1'
grep -q 'plain .*Skipped' build/arm64-no-qemu.log
said build/arm64-no-qemu.log "The tests that run the program are skipped: nothing here runs Linux aarch64 programs: qemu-user (on Debian: apt-get install qemu-user)"
test -x build/arm64/31408도레미2
said build/release-arm64-no-qemu.log "The tests cannot run the program, nothing here runs Linux aarch64 programs"

# An arm64 tree whose compiler builds for this host, and whose emulator
# runs the program as it is: every case passes, and the headers say that
# the program is no arm64 one.
printf 'include(%s/cmake/aarch64-linux-gnu.cmake)\nset(CMAKE_CXX_COMPILER g++)\n' "$PWD" \
  > build/lying-toolchain.cmake
printf '#!/bin/sh\nshift 2\nexec "$@"\n' > build/lying-qemu
chmod +x build/lying-qemu
cmake -S . -B build/arm64-lying --fresh --toolchain "$PWD/build/lying-toolchain.cmake" \
  -DQEMU_AARCH64="$PWD/build/lying-qemu" > /dev/null
cmake --build build/arm64-lying > /dev/null
ctest --test-dir build/arm64-lying -R '^plain$' > /dev/null
! ctest --test-dir build/arm64-lying -R '^headers$' --output-on-failure > build/arm64-lying.log
said build/arm64-lying.log "not an ELF program for aarch64 (elf64-littleaarch64)"

# An arm64 host, stood in for by a uname that answers aarch64, from which CMake
# takes the host's processor: under CI its Wine runs no x86-64 programs, so the
# Windows leg is skipped, not an error. The program is still this host's, which
# the headers check sees: the leg alone is run.
fake=$PWD/build/uname-aarch64
mkdir -p "$fake"
printf '#!/bin/sh\n[ "$1" = -m ] && echo aarch64 || exec /usr/bin/uname "$@"\n' > "$fake/uname"
chmod +x "$fake/uname"
PATH=$fake:$PATH CI=true cmake --preset default -B build/arm64-host --fresh
cmake --build build/arm64-host
ctest --test-dir build/arm64-host -R '^windows$' --output-on-failure --no-tests=error |
  tee build/arm64-host/ctest.log
grep -q 'windows (Skipped)' build/arm64-host/ctest.log
cd / && rm -rf "$clone"
