# Sourced by .ci/run and its scripts: what more than one of them uses.

# The names of the release presets' workflows.
release_presets() { cmake --list-presets=workflow | sed -n 's/^  "\(release[^"]*\)".*/\1/p'; }

# The value that configure cached for a variable in a build tree.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }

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
