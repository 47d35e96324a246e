#!/usr/bin/env bash
# Makes every release package, each from a fresh build of its own, and puts
# them in OUT (build-packages unless given):
#   brevlix_VERSION_amd64.deb             the Debian package
#   brevlix-VERSION-Linux-x86_64.tar.gz   the same files for any Linux
#   brevlix-VERSION-win64.zip             brevlix.exe, cross-built with mingw-w64
#   BREVLIX.ZIP                           the FreeDOS package of BREVLIX.COM
# The builds are OUT/linux and OUT/win64. BREVLIX_COM names the BREVLIX.COM
# that the FreeDOS package carries; without it that package is not made.
#   bash packaging/make-all.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-packages}
jobs=$(nproc)

rm -rf "$out/linux" "$out/win64"
rm -f "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP
mkdir -p "$out"

echo "== the Linux packages"
dos=()
if [[ -n ${BREVLIX_COM:-} ]]; then
  dos=(-DBREVLIX_DOS_COM="$(realpath "$BREVLIX_COM")")
fi
cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF "${dos[@]}"
cmake --build "$out/linux" -j "$jobs" --target package
cp "$out"/linux/*.deb "$out"/linux/*.tar.gz "$out"

echo "== the Windows zip"
cmake -S . -B "$out/win64" --toolchain cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DBREVLIX_TESTS=OFF
cmake --build "$out/win64" -j "$jobs" --target package
cp "$out"/win64/*.zip "$out"

echo "== the FreeDOS package"
if [[ ${#dos[@]} -eq 0 ]]; then
  echo "no BREVLIX.COM given (BREVLIX_COM): BREVLIX.ZIP is not made"
else
  cmake --build "$out/linux" --target freedos_package
  cp "$out/linux/BREVLIX.ZIP" "$out"
fi

shopt -s nullglob
ls -l "$out"/*.deb "$out"/*.tar.gz "$out"/*.zip "$out"/*.ZIP
