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

# Ends each Wine server whose prefix lies below a folder given, with every
# program in that prefix, and waits at most 30 s for it to go: Wine's server
# and services leave their caller's process group, and its server waits 60 s
# for a next program. Only the server's owner, with its TMPDIR, reaches it.
end_wine() {
  local pid environment prefix temporary folder as_owner=()
  for pid in $(pgrep '^wineserver'); do
    environment=$(tr '\0' '\n' 2> /dev/null < "/proc/$pid/environ") || continue
    prefix=$(sed -n 's/^WINEPREFIX=//p' <<< "$environment")
    temporary=$(sed -n 's/^TMPDIR=//p' <<< "$environment")
    [ "$(id -u)" -ne 0 ] || as_owner=(runuser -u "$(stat -c %U "/proc/$pid")" --)
    for folder in "$@"; do
      [[ -n $prefix && $prefix/ == "${folder%/}"/* ]] || continue
      "${as_owner[@]}" env WINEPREFIX="$prefix" TMPDIR="${temporary:-/tmp}" \
        "$(readlink "/proc/$pid/exe")" -k 2> /dev/null || true
      timeout 30 tail --pid="$pid" -f /dev/null || true
    done
  done
}

# Whether a log says a text, read with its lines joined, as CMake wraps them.
said() { tr -s ' \n' '  ' < "$1" | grep -qF -- "$2"; }
