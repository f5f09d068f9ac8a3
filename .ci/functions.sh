# Sourced by .ci/run and its scripts: what more than one of them uses.

# The names of the release presets.
release_presets() { cmake -P cmake/release_presets.cmake; }

# The value that configure cached for a variable in a build tree.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }

# Wine's server stays up for a minute after the tests. Before removing what
# it made, CI ends the servers of the prefixes in a folder, as their owner,
# with the server that configure found for build/default.
end_wine() {
  local wineserver registry prefix
  wineserver=$(cached WINESERVER build/default)
  for registry in "$1"/*/system.reg; do
    prefix=${registry%/system.reg}
    [ -e "$registry" ] && runuser -u "$(stat -c %U "$prefix")" -- \
      env WINEPREFIX="$prefix" sh -c "'$wineserver' -k; '$wineserver' -w"
  done
  return 0
}

# Runs a command in a root that mmdebstrap made, in mount and PID namespaces
# of its own, so that no Wine server outlives it.
in_root() {
  unshare --mount --pid --fork sh -euc '
    mount --make-rprivate /
    mount --rbind /dev "$1/dev"
    mount -t proc proc "$1/proc"
    root=$1
    shift
    exec chroot "$root" "$@"' sh "$@"
}

# Whether a log says a text, read with its lines joined, as CMake wraps them.
said() { tr -s ' \n' '  ' < "$1" | grep -qF -- "$2"; }
