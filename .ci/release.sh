#!/usr/bin/env bash
# Usage: bash .ci/release.sh (in a checkout with no uncommitted change, on
#   Debian 12 amd64 with the packages that RELEASING.md installs)
# Makes the release of the checkout's commit in the checkout's parent folder:
# the source package, the amd64 .deb and the release presets' archives, then
# the arm64 .deb; lints them, and writes a .sha256 beside each file that CI
# publishes and that has none (not the -dbgsym .debs). They are built from
# the commit alone, in a folder named as the source package's, with every
# file dated by the commit (as git archive dates them) and the same modes
# whatever the umask, so that any checkout gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh
bash .ci/check_version.sh
if ! git diff --quiet HEAD; then
  echo "The release is made of the commit, and the checkout has changes to it: commit them first" >&2
  exit 1
fi
version=$(dpkg-parsechangelog -SVersion)
parent=$(cd .. && pwd)
# The builds lie in the temporary folder: Make and Wine cannot build at
# every path the checkout may have ('#', or past Wine's 256 characters).
work=$(mktemp -d -t sum-and-id-release.XXXXXX)

# The builds run in a process group of their own, which Ctrl-C does not
# reach: whatever ends this script ends that group and the Wine servers of
# the work folder, then removes the folder, the socket folders that the
# servers left in TMPDIR (each prefix's file wineserver names its own), and
# any copy not yet whole.
end_builds() {
  local file name
  trap - EXIT INT TERM HUP
  if [ -n "${builds:-}" ]; then
    kill -- "-$builds" 2> /dev/null || true
    end_wine "$work"
    for _ in $(seq 50); do kill -0 -- "-$builds" 2> /dev/null && sleep 0.1; done
    kill -KILL -- "-$builds" 2> /dev/null || true
  fi
  for file in "$work"/*/build/dpkg/cache/sum_and_id/*/wineserver; do
    name=$(cat "$file" 2> /dev/null) || continue
    [[ $name != wine-* || $name == */* ]] || rm -rf "${TMPDIR:-/tmp}/$name"
  done
  [ -z "${copying:-}" ] || rm -f "$parent/$copying.part"
  rm -rf "$work"
}
trap end_builds EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

build() {
  git -c tar.umask=022 archive --prefix="sum-and-id-$version/" HEAD | tar -x -p -C "$work"
  cd "$work/sum-and-id-$version"
  dpkg-buildpackage -F --no-sign -Ppkg.sum-and-id.release
  dpkg-buildpackage -aarm64 -b --no-sign
  cd ..
  # Lintian 2.116 leaves its mldbm-elf-* files in TMPDIR.
  mkdir lintian
  TMPDIR=$work/lintian lintian --pedantic --fail-on error,warning ./*.changes
  rm -r lintian
  for file in sum-and-id_*.dsc sum-and-id_*.tar.xz sum-and-id_*.deb *.buildinfo; do
    sha256sum "$file" > "$file.sha256"
  done
  sha256sum -c ./*.sha256
}
set -m
build &
builds=$!
wait "$builds"
# Each file takes its name in the parent folder once it is whole there.
cd "$work"
for copying in *; do
  [ ! -f "$copying" ] || { cp "$copying" "$parent/$copying.part" && mv "$parent/$copying.part" "$parent/$copying"; }
done
copying=
