# Cross-builds brevlix for 64-bit ARM Linux (aarch64) as one static binary
# against musl, and runs the tests under qemu:
#   cmake -S . -B build-aarch64 --toolchain cmake/linux-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BREVLIX_GNU_TRIPLE aarch64-linux-gnu)
set(BREVLIX_MUSL_TRIPLE aarch64-linux-musl)
set(BREVLIX_PACKAGE_ARCH aarch64)
set(BREVLIX_DEB_ARCH arm64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
