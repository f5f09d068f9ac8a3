#!/usr/bin/env bash
# Usage: bash .ci/check_debian.sh (from .ci/run)
# The Debian packages: the release as RELEASING.md makes it, with a
# checksum beside each file, lintian, a clean tree after every build, who
# may release, the same release from another checkout, user, disk, path and
# umask, a buildd's build and RELEASING.md's rebuild, which fails beside a
# changed download, autopkgtest and piuparts on Debian 12 and 13, and
# reprotest.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/functions.sh
profile=pkg.sum-and-id.release
# dpkg-buildflags lets an exported CXXFLAGS replace its own flags: warnings
# are errors through DEB_CXXFLAGS_APPEND.
unset CXXFLAGS
export DEB_CXXFLAGS_APPEND=-Werror

# The release, as .ci/release.sh makes it in a checkout where the entry was
# just added (every other file written before it) under umask 077, in the
# parent folder, which takes what dpkg-buildpackage writes: the source
# package, the amd64 .deb with the release archives, which its .changes and
# .buildinfo list with their sizes and hashes, then the arm64 .deb, whose
# cross build warns of no tests, and a .sha256 beside each. No process that
# a build started runs on after it. The archives are those that the release
# presets' workflows made from the same commit in build/packages. The
# release leaves the checkout as it was, and a developer's files under
# build/, in the presets' folders and another, as they were.
# A clone whose files but .git are dated a day before the changelog's entry.
clone_older() {
  git clone -q . "$1"
  find "$1" -path "$1/.git" -prune -o -exec touch --no-dereference \
    --date="@$(($(dpkg-parsechangelog -STimestamp) - 86400))" {} +
}
debs=$(mktemp -d)
(umask 077 && clone_older "$debs/sum-and-id")
mine=(build/packages/notes.txt build/release/notes.txt build/release-asan/notes.txt)
for file in "${mine[@]}"; do
  mkdir -p "$debs/sum-and-id/${file%/*}"
  echo "$file" > "$debs/sum-and-id/$file"
done
(umask 077 && bash "$debs/sum-and-id/.ci/release.sh") 2>&1 | tee "$debs/build.log"
if grep -F 'dh: warning:' "$debs/build.log"; then exit 1; fi
(cd "$debs/sum-and-id"
  git status --ignored --porcelain
  test "$(git status --ignored --porcelain)" = '!! build/'
  test "$(find build -type f | sort)" = "$(printf '%s\n' "${mine[@]}" | sort)"
  for file in "${mine[@]}"; do test "$(cat "$file")" = "$file"; done)
if grep -lsz "^WINEPREFIX=.*/sum-and-id-release\." /proc/[0-9]*/environ; then
  echo "Wine runs on after dpkg-buildpackage" >&2
  exit 1
fi
cd "$debs"
ls -l
for file in *.tar.gz *.zip; do cmp "$file" "$OLDPWD/build/packages/$file"; done
for file in *.tar.gz *.zip *.tar.gz.sha256 *.zip.sha256; do
  line=" $(sha256sum < "$file" | cut -d' ' -f1) $(stat -c %s "$file") $file"
  grep -qxF -- "$line" ./*_amd64.buildinfo && grep -qxF -- "$line" ./*_amd64.changes
done
grep -qx ' musl-dev:arm64 (= [^)]*),' ./*_amd64.buildinfo
grep -qx " DEB_BUILD_PROFILES=\"$profile\"" ./*_amd64.buildinfo
# The files that CI publishes (not the -dbgsym .debs) have each a checksum
# beside it, which holds, and no other file has one; all but the .buildinfo
# files, which hold the build's date, come out the same anywhere.
release=(sum-and-id_*.deb sum-and-id_*.dsc sum-and-id_*.tar.xz *.tar.gz *.zip)
test "$(printf '%s.sha256\n' "${release[@]}" *.buildinfo | sort)" = "$(ls ./*.sha256 | sed 's|^\./||' | sort)"
sha256sum -c --quiet ./*.sha256
release+=("${release[@]/%/.sha256}")
cd - > /dev/null

# Who may release: .ci/check_version.sh stops a new entry where lintian
# would fail the release, naming the step.
bash .ci/check_uploaders.sh "$debs"/sum-and-id_*.dsc

# The same release and Installed-Build-Depends from another user, disk,
# path, checkout, umask and PATH: .ci/release.sh as the user that CI makes,
# without fakeroot (an empty node over it), with ccache first on PATH, in a
# tmpfs (whose folders list their files in another order than this disk),
# in a fresh clone made with core.autocrlf=true, whose folder has another
# name, with a space, '#' and Hangul in its path, under umask 002. There
# the README's test command passes too, with Ninja, as Make refuses the '#'.
# Wine's server sees only the mounts of its own namespace, so the tests
# there make a prefix of their own, in a home in the tmpfs (not in the
# caller's XDG_CACHE_HOME); the PID namespace ends that server with the rest.
id -u sum-and-id-build > /dev/null 2>&1 ||
  useradd --system --user-group --no-create-home --shell /usr/sbin/nologin sum-and-id-build
area=$(mktemp -d)
unshare --mount --pid --fork bash -euc '
  mount --make-rprivate /
  mount -t tmpfs tmpfs "$1"
  if fakeroot=$(command -v fakeroot); then mount --bind /dev/null "$fakeroot"; fi
  source="$1/with space #1/도레미"
  (umask 002 && git -c core.autocrlf=true clone -q . "$source")
  mkdir "$1/home" "$1/ccache"
  chown -R sum-and-id-build: "$1"
  cd "$source"
  runuser -u sum-and-id-build -- env -u XDG_CACHE_HOME HOME="$1/home" PATH="/usr/lib/ccache:$PATH" \
    CCACHE_DIR="$1/ccache" sh -euc "CMAKE_GENERATOR=Ninja CXXFLAGS=-Werror cmake --workflow --preset default
      umask 002 && bash .ci/release.sh"
  test -n "$(find "$1/ccache" -type f -newer "$source/debian/rules" -print -quit)"
  cd ..
  for file in "${@:3}"; do cmp "$file" "$2/$file"; done
  for buildinfo in "$PWD"/*_amd64.buildinfo "$2"/*_amd64.buildinfo; do
    sed -n "/^Installed-Build-Depends:/,/^[^ ]/{/^ /p}" "$buildinfo" > "$buildinfo.depends"
  done
  test -s "$(echo "$2"/*_amd64.buildinfo.depends)"
  cmp ./*_amd64.buildinfo.depends "$2"/*_amd64.buildinfo.depends' \
  bash "$area" "$debs" "${release[@]}"
rmdir "$area"

# A buildd's build: in a clean Debian 12 root of amd64 alone, where apt-get
# build-dep installs what debian/control names beside dpkg's own tools, the
# default build makes the same .deb, in a checkout whose files are all older
# than the entry too. With arm64 added and the profile's build
# dependencies, the release build there makes the same archives; and after
# the builds, the source package is the one made there before them. sudo is
# for RELEASING.md's rebuild below.
version=$(dpkg-parsechangelog -SVersion)
clean=$(mktemp -d)
mmdebstrap --variant=apt --include=ca-certificates,git,sudo bookworm "$clean/root"
git clone -q . "$clean/root/sum-and-id"
clone_older "$clean/root/old/sum-and-id"
in_root "$clean/root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
  DEBIAN_FRONTEND=noninteractive DEB_CXXFLAGS_APPEND=-Werror sh -euc '
    apt-get update
    apt-get install -y --no-install-recommends dpkg-dev debhelper
    apt-get build-dep -y ./sum-and-id
    (cd old/sum-and-id && dpkg-buildpackage -b --no-sign)
    cd sum-and-id && dpkg-buildpackage -S --no-sign
    mkdir ../before && mv ../sum-and-id_*.dsc ../sum-and-id_*.tar.xz ../before/
    dpkg-buildpackage -b --no-sign'
(cd "$clean/root/old" && for file in *_amd64.deb; do cmp "$file" "$debs/$file"; done)
(cd "$clean/root" && for file in *_amd64.deb; do cmp "$file" "$debs/$file"; done)
in_root "$clean/root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
  DEBIAN_FRONTEND=noninteractive DEB_CXXFLAGS_APPEND=-Werror sh -euc "
    dpkg --add-architecture arm64 && apt-get update
    apt-get build-dep -y -P$profile ./sum-and-id
    cd sum-and-id && dpkg-buildpackage -b --no-sign -P$profile && dpkg-buildpackage -S --no-sign"
(cd "$clean/root" && for file in *_amd64.deb *.tar.gz *.zip *.tar.gz.sha256 *.zip.sha256; do
  cmp "$file" "$debs/$file"
done
  for file in before/*; do cmp "$file" "${file#before/}"; done)
# There, RELEASING.md's rebuild of the release, run as it stands, beside its
# downloads, one of which is changed: a checksum planted wrong, or a field
# of the .dsc. It fails, and sha256sum names the changed file alone, before
# any build where the .dsc changed.
block=$(sed -n '/^## Rebuilding a release$/,/^## /{/^```sh$/,/^```$/{/^```/d;p}}' RELEASING.md |
  sed "s/1\.0\.1/$version/g")
archives=$(cd "$debs" && ls sum_and_id-"$version"-*.sha256 | sed 's/\.sha256$//')
for case in checksum dsc; do
  downloads=$clean/root/downloads-$case
  mkdir "$downloads"
  cp "$debs"/sum-and-id_"$version".{dsc,tar.xz}{,.sha256} "$debs"/sum-and-id_"$version"_amd64.deb.sha256 \
    "$debs"/sum_and_id-*.sha256 "$downloads/"
  if [ $case = checksum ]; then
    planted=sum_and_id-$version-win64.zip
    checked="sum-and-id_$version.dsc sum-and-id_$version.tar.xz $archives sum-and-id_${version}_amd64.deb"
    echo "$(printf '%064d' 0)  $planted" > "$downloads/$planted.sha256"
  else
    planted=sum-and-id_$version.dsc
    checked="sum-and-id_$version.dsc sum-and-id_$version.tar.xz"
    sed -i 's/^Testsuite-Triggers: .*/Testsuite-Triggers: cmake, lan-db/' "$downloads/$planted"
  fi
  if in_root "$clean/root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true LC_ALL=C \
    DEBIAN_FRONTEND=noninteractive DEB_CXXFLAGS_APPEND=-Werror sh -euc "cd /downloads-$case
      $block" > "$clean/rebuild.log" 2>&1; then
    echo "the rebuild passed beside a changed $planted" >&2
    exit 1
  fi
  grep -E '^sum[-_][^ ]*: (OK|FAILED)$' "$clean/rebuild.log" | tee "$clean/checked.log"
  for file in $checked; do
    [ "$file" = "$planted" ] && echo "$file: FAILED" || echo "$file: OK"
  done | cmp - "$clean/checked.log"
done
rm -rf "$clean"

# On Debian 12 and 13: autopkgtest runs debian/tests against the installed
# .deb, and piuparts installs and purges it, and upgrades to it from the
# .deb of the release before where there is one, in clean roots that
# mmdebstrap makes. autopkgtest's unshare backend unpacks a root tarball as
# a user namespace's root, which needs subordinate ids; util-linux 2.38's
# `unshare --map-auto` takes the first line of /etc/subuid and /etc/subgid,
# whoever's it is ("newuidmap: uid range ... not allowed"), so root's goes first.
grep -q '^root:' /etc/subuid || usermod --add-subuids 200000-265535 --add-subgids 200000-265535 root
for ids in /etc/subuid /etc/subgid; do
  lines=$( (grep '^root:' "$ids"; grep -v '^root:' "$ids") || true)
  printf '%s\n' "$lines" > "$ids"
done
previous=$(mktemp -d)
# The newest tag before this commit, which may be a release's own.
if tag=$(git describe --tags --abbrev=0 --match 'v*' HEAD^ 2> /dev/null); then
  git clone -q --branch "$tag" . "$previous/sum-and-id"
  (cd "$previous/sum-and-id" &&
    DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -b --no-sign -Pnocheck) > /dev/null
  rm -rf "$previous/sum-and-id"
  (cd "$previous" && apt-ftparchive packages . > Packages)
  upgrade=(--bindmount="$previous" --extra-repo="deb [trusted=yes] file://$previous ./")
else
  echo "piuparts: no release tag, so no upgrade to test"
  upgrade=()
fi
roots=$(mktemp -d)
for suite in bookworm trixie; do
  mmdebstrap --variant=apt --include=apt-utils --skip=cleanup/apt/lists "$suite" "$roots/$suite.tar.gz"
  autopkgtest "$debs"/sum-and-id_*_amd64.deb "$debs"/sum-and-id_*.dsc -- \
    unshare --release "$suite" --tarball "$roots/$suite.tar.gz"
  # apt-utils makes this folder once the root is made.
  piuparts --distribution="$suite" --basetgz="$roots/$suite.tar.gz" \
    --ignore=/var/cache/debconf/tmp.ci/ "${upgrade[@]}" "$debs"/sum-and-id_*_amd64.deb
done
rm -rf "$previous"

# Debian 13's lintian finds no error and no warning either, and there, with
# what RELEASING.md installs, check_version.sh stops a new entry where
# lintian would fail it.
mkdir "$roots/trixie"
tar -xzf "$roots/trixie.tar.gz" -C "$roots/trixie"
find "$debs" -maxdepth 1 -type f -exec cp {} "$roots/trixie/tmp/" \;
cp .ci/check_uploaders.sh "$roots/trixie/tmp/"
in_root "$roots/trixie" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive sh -euc '
  apt-get install -y --no-install-recommends lintian devscripts dpkg-dev git gnupg > /dev/null
  cd /tmp && lintian --pedantic --fail-on error,warning ./*.changes
  bash check_uploaders.sh sum-and-id_*.dsc'
rm -rf "$roots"

# reprotest builds the source package twice, with the release profile and
# so with the tests, which the archives need, the second time varying all
# it can here: the environment, the build path, the kernel, ASLR, the CPU
# count, the user and group (the user that CI makes), the host and domain
# names, the home, the locale, the exec path, the time zone and the umask.
# The file order needs FUSE, which this machine refuses; the clock is not
# varied: faketime's preloaded library opens its shared memory as file
# descriptor 1 in a program started with standard output closed, as a case
# starts it. The two must be the same, and the same as the
# packages and archives above; diffoscope shows a difference. reprotest
# 0.7.23 runs "sudo -h localhost", which sudo 1.9 refuses: it runs here with
# plain sudo.
rebuild=$(mktemp -d)
cp "$debs"/sum-and-id_*.dsc "$debs"/sum-and-id_*.tar.xz "$rebuild/"
(cd "$rebuild" && DEB_BUILD_PROFILES=$profile /usr/bin/python3 -c '
import sys, reprotest, reprotest.build
reprotest.build.SUDO[:] = ["sudo"]
sys.exit(reprotest.main())' \
  --vary=-fileordering,-time,user_group.available+=sum-and-id-build:sum-and-id-build \
  --vary=domain_host.use_sudo=1 --store-dir "$rebuild/builds" \
  sum-and-id_*.dsc '*_amd64.deb *.tar.gz *.zip *.sha256' -- null)
(cd "$rebuild/builds/control/source-root" &&
  for file in *_amd64.deb *.tar.gz *.zip *.tar.gz.sha256 *.zip.sha256; do cmp "$file" "$debs/$file"; done)
rm -rf "$rebuild" "$debs"
