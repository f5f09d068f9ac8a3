#!/usr/bin/env bash
# Usage: bash .ci/release.sh (in a clean checkout, on Debian 12 amd64 with
#   the packages that RELEASING.md installs)
# Makes a release's files in the checkout's parent folder: the source
# package, the amd64 .deb and the release presets' archives, then the arm64
# .deb; lints them, and writes a .sha256 beside the source package's files.
# A clean checkout is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bash .ci/check_version.sh
dpkg-buildpackage -F --no-sign --post-clean -Ppkg.sum-and-id.release
dpkg-buildpackage -aarm64 -b --no-sign --post-clean
cd ..
lintian --pedantic --fail-on error,warning ./*.changes
for file in sum-and-id_*.dsc sum-and-id_*.tar.xz; do sha256sum "$file" > "$file.sha256"; done
sha256sum -c ./*.sha256
