#!/usr/bin/env bash
# Usage: bash .ci/check_version.sh [tag]
# debian/changelog's top entry gives the version, which CMake, and so the
# archives and the manual page, read from it. Given a tag, checks that the
# tag is v and that version, and that the entry is released: dch -r has
# named its distribution, in place of UNRELEASED. A released entry's author
# must be debian/control's Maintainer or one of its Uploaders, as lintian
# compares them: anyone else's entry it reads as a non-maintainer upload,
# and fails. A contributor's UNRELEASED entry passes.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(dpkg-parsechangelog -SVersion)
distribution=$(dpkg-parsechangelog -SDistribution)
if [[ ! $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "debian/changelog's version $version is not three numbers, as 1.2.3" >&2
  exit 1
fi
author=$(dpkg-parsechangelog -SMaintainer)
if [ "$distribution" != UNRELEASED ] && ! perl -MDpkg::Control::Info -e '
    sub canonical { $_[0] =~ s/<([^>@]+@)([\w.-]+)>/<$1\L$2>/r =~ s/^\s+|\s+$//gr }
    my $source = Dpkg::Control::Info->new->get_source;
    my @named = ($source->{Maintainer}, split />\K\s*,\s*/, $source->{Uploaders} // "");
    exit !grep { canonical($_) eq canonical($ARGV[0]) } @named' "$author"; then
  echo "debian/changelog's entry for $version is by $author, whom debian/control names" \
    "neither as Maintainer nor in Uploaders, so lintian would fail the release as a" \
    "non-maintainer upload: add $author to debian/control's Uploaders first, as" \
    "RELEASING.md says under \"Once: becoming one who may release\"; undo this entry" \
    "with git restore debian/changelog" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  if [ "$1" != "v$version" ]; then
    echo "the tag $1 is not v$version, the version of debian/changelog" >&2
    exit 1
  fi
  if [ "$distribution" = UNRELEASED ]; then
    echo "debian/changelog's entry for $version is UNRELEASED: release it with dch -r" >&2
    exit 1
  fi
fi
echo "version $version, $distribution"
