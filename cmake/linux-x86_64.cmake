# Builds brevlix for x86-64 Linux as one static binary against musl, and
# runs the tests under qemu, as for the ARM targets:
#   cmake -S . -B build-x86_64 --toolchain cmake/linux-x86_64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BREVLIX_GNU_TRIPLE x86_64-linux-gnu)
set(BREVLIX_MUSL_TRIPLE x86_64-linux-musl)
set(BREVLIX_PACKAGE_ARCH x86_64)
set(BREVLIX_DEB_ARCH amd64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
