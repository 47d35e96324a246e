# Cross-builds brevlix for 32-bit ARM Linux with hardware floating point
# (armhf, ARMv7) as one static binary against musl, and runs the tests
# under qemu:
#   cmake -S . -B build-armhf --toolchain cmake/linux-armhf.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(BREVLIX_GNU_TRIPLE arm-linux-gnueabihf)
set(BREVLIX_MUSL_TRIPLE arm-linux-musleabihf)
set(BREVLIX_PACKAGE_ARCH armhf)
set(BREVLIX_DEB_ARCH armhf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static)
# 64-bit file offsets and inode numbers, which musl always has: glibc's
# 32-bit ones overflow on large files and on the directory offsets that
# file systems such as ext4 give a 64-bit process, qemu's among them.
set(CMAKE_C_FLAGS_INIT -D_FILE_OFFSET_BITS=64)
set(CMAKE_CXX_FLAGS_INIT -D_FILE_OFFSET_BITS=64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
