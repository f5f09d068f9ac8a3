#!/usr/bin/env bash
# Usage: bash .ci/check_uploaders.sh <source package's .dsc> (from
#   .ci/check_debian.sh, with devscripts and lintian)
# Who may release: for each author of a new entry, as RELEASING.md makes it
# with dch, and each Uploaders field, .ci/check_version.sh takes the entry
# where lintian does, and stops it where lintian would fail the release,
# naming debian/control's Uploaders.
set -euo pipefail
dsc=$(realpath "$1")
work=$(mktemp -d)
maintainer=$(cd "$work" && dpkg-source -x "$dsc" source > /dev/null 2>&1 && sed -n 's/^Maintainer: //p' source/debian/control)
version=$(cd "$work/source" && dpkg-parsechangelog -SVersion)
next=${version%.*}.$((${version##*.} + 1))
rm -rf "$work/source"

# author | the Uploaders field as sed's a command takes it, "-" for none |
# 0 if taken, 1 if stopped
cases="$maintainer|-|0
김민지 <minji@example.org>|-|1
김민지 <minji@example.org>|김민지 <minji@example.org>|0
김민지 <minji@example.org>|Lee Jun <jun@example.org>,\n 김민지 <minji@EXAMPLE.ORG>|0
김민지 <minji@example.org>|Kim Minji <minji@example.org>|1"
number=0
while IFS="|" read -r -u 3 author uploaders expected; do
  number=$((number + 1))
  mkdir "$work/$number"
  cd "$work/$number"
  dpkg-source -x "$dsc" sum-and-id > /dev/null 2>&1
  cd sum-and-id
  [ "$uploaders" = - ] || sed -i "/^Maintainer:/a Uploaders: $uploaders" debian/control
  export DEBFULLNAME=${author% <*} DEBEMAIL=${author##*<}
  DEBEMAIL=${DEBEMAIL%>}
  dch -v "$next" "A change." && dch -r ""
  status=0
  bash .ci/check_version.sh "v$next" > ../version.log 2>&1 || status=1
  cat ../version.log
  if [ "$status" != "$expected" ]; then
    echo "case $number: check_version.sh gave $status, not $expected" >&2
    exit 1
  fi
  if [ "$status" = 1 ]; then
    tr '\n' ' ' < ../version.log | grep -qF "add $author to debian/control's Uploaders first" ||
      { echo "case $number: check_version.sh does not name the step" >&2; exit 1; }
  fi
  dpkg-source -b . > /dev/null
  status=0
  LC_ALL=C lintian --pedantic --fail-on error,warning ../*.dsc || status=1
  if [ "$status" != "$expected" ]; then
    echo "case $number: lintian gave $status, not $expected" >&2
    exit 1
  fi
done 3<<< "$cases"
rm -rf "$work"
