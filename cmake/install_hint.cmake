# install_hint(<result> <tool>): the tool's name with the Debian package
# that brings it, for configure's messages about what is missing.

function(install_hint result tool)
  set(package_Wine wine64)
  set(package_qemu-user qemu-user)
  set(package_bsdtar libarchive-tools)
  set(package_tar tar)
  set(package_gzip gzip)
  set(package_sha256sum coreutils)
  set(package_env coreutils)
  set(package_dpkg-parsechangelog dpkg-dev)
  set(package_x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64-posix)
  set(package_musl-x86_64 musl-dev)
  set(package_musl-aarch64 "musl-dev:arm64, after dpkg --add-architecture arm64 and apt-get update")
  set(${result} "${tool} (on Debian: apt-get install ${package_${tool}})" PARENT_SCOPE)
endfunction()
