#!/usr/bin/env bash
# Makes every release package, each from a fresh build of its own, and puts
# them in OUT (build-packages unless given):
#   brevlix_VERSION_amd64.deb             the Debian package
#   brevlix-VERSION-Linux-x86_64.tar.gz   the same files for any Linux
#   brevlix-VERSION-win64.zip             brevlix.exe, cross-built with mingw-w64
#   BREVLIX.ZIP                           the FreeDOS package of BREVLIX.COM
# The builds are OUT/linux, OUT/win64 and OUT/dos; CMAKE_BUILD_PARALLEL_LEVEL
# sets how many jobs each runs (all the processors unless given).
#   bash packaging/make-all.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-packages}

# dpkg-dev's dpkg-shlibdeps and file give CPack the .deb's Depends; python3
# checks the DOS program's stack depth as it is built.
packages=(cmake g++ python3 zip dpkg-dev file g++-mingw-w64-x86-64-posix)
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${packages[@]}"
  else
    echo "== not root: cannot install what is missing of ${packages[*]}"
  fi
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

rm -rf "$out/linux" "$out/win64" "$out/dos"
rm -f "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP
mkdir -p "$out"

echo "== BREVLIX.COM, for the FreeDOS package"
cmake -S . -B "$out/dos" --toolchain cmake/dos.cmake
cmake --build "$out/dos"

echo "== the Linux packages"
cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF \
  -DBREVLIX_DOS_COM="$(realpath "$out/dos/BREVLIX.COM")"
cmake --build "$out/linux" --target package
cp "$out"/linux/*.deb "$out"/linux/*.tar.gz "$out"

echo "== the Windows zip"
cmake -S . -B "$out/win64" --toolchain cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF
cmake --build "$out/win64" --target package
cp "$out"/win64/*.zip "$out"

echo "== the FreeDOS package"
cmake --build "$out/linux" --target freedos_package
cp "$out/linux/BREVLIX.ZIP" "$out"

ls -l "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP
