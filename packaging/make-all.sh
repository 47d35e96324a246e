#!/usr/bin/env bash
# Makes every release package, each from a fresh build of its own, and puts
# them in OUT (build-packages unless given), with their SHA256SUMS:
#   brevlix_VERSION_amd64.deb               the Debian packages, linked
#   brevlix_VERSION_arm64.deb               against Debian's C library
#   brevlix_VERSION_armhf.deb
#   brevlix-VERSION-Linux-x86_64.tar.gz     static binaries for any Linux
#   brevlix-VERSION-Linux-aarch64.tar.gz    of their architecture
#   brevlix-VERSION-Linux-armhf.tar.gz
#   brevlix-VERSION-win64.zip               brevlix.exe, cross-built with mingw-w64
#   BREVLIX.ZIP                             the FreeDOS package of BREVLIX.COM
# The builds are the directories of OUT named for their target;
# CMAKE_BUILD_PARALLEL_LEVEL sets how many jobs each runs (all the
# processors unless given). Every file in the packages carries the time of
# SOURCE_DATE_EPOCH, the last commit's unless set, and the modes that umask
# 022 gives, so that the same sources give the same bytes wherever and by
# whomever they are built.
#   bash packaging/make-all.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-packages}
source .ci/require.sh

# git gives the time of the last commit; dpkg-dev's dpkg-shlibdeps, file and each target's libc6 give CPack the
# .debs' Depends; python3 checks the DOS program's stack depth as it is
# built; musl-dev of each architecture links the static binaries.
require git cmake make g++ python3 zip dpkg-dev file g++-mingw-w64-x86-64-posix \
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf libc6:arm64 libc6:armhf \
  musl-tools musl-dev:arm64 musl-dev:armhf
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
# The packages hold the modes of the files that the builds write, and the
# .debs those of their own parts.
umask 022

rm -rf "${out:?}"/*/
rm -f "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP "$out/SHA256SUMS"
mkdir -p "$out"

# package DIR [CMAKE ARGUMENT...]: a Release build without tests in OUT/DIR,
# its packages copied into OUT.
package() {
  local dir=$out/$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF "$@"
  cmake --build "$dir" --target package
  find "$dir" -maxdepth 1 \( -name '*.deb' -o -name '*.tar.gz' -o -name '*.zip' \) \
    -exec cp {} "$out" \;
}

echo "== BREVLIX.COM, for the FreeDOS package"
cmake -S . -B "$out/dos" --toolchain cmake/dos.cmake
cmake --build "$out/dos"

echo "== the Debian package for amd64, and the FreeDOS package"
package linux -DBREVLIX_DOS_COM="$(realpath "$out/dos/BREVLIX.COM")"
cmake --build "$out/linux" --target freedos_package
cp "$out/linux/BREVLIX.ZIP" "$out"

for arch in aarch64 armhf; do
  echo "== the Debian package for $arch"
  package "deb-$arch" --toolchain "cmake/linux-$arch.cmake" -DBREVLIX_STATIC=OFF
done

for arch in x86_64 aarch64 armhf; do
  echo "== the static tarball for $arch"
  package "static-$arch" --toolchain "cmake/linux-$arch.cmake"
done

echo "== the Windows zip"
package win64 --toolchain cmake/mingw-w64.cmake

(cd "$out" && sha256sum -- *.deb *.tar.gz *.zip *.ZIP >SHA256SUMS)
ls -l "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP "$out/SHA256SUMS"
