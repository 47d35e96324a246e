# Builds BREVLIX.COM, an MS-DOS program, with the host's own g++ and
# binutils in 16-bit mode:
#   cmake -S . -B build-dos --toolchain cmake/dos.cmake && cmake --build build-dos
# The code is 32-bit code run in a 16-bit segment through operand prefixes,
# so the program needs a 386 or later. dos/CMakeLists.txt has the runtime
# that stands in for the C library, and the link into a .COM.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(BREVLIX_DOS ON)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# Nothing of the host's C or C++ library is used, nor its start-up files,
# and no unwinding or stack checks: none of it exists on DOS. The stack
# keeps 4-byte alignment only, and gcc calls no guard for local statics.
# GCC says nothing that tells -m16 from -m32, so BREVLIX_DOS does.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
-fno-asynchronous-unwind-tables -fno-stack-protector -mpreferred-stack-boundary=2 \
-fno-threadsafe-statics -DBREVLIX_DOS")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -no-pie")

# A .COM file has room for 65,280 bytes: the smallest program unless asked
# otherwise.
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "Build type")

# The GoogleTest tests are the host build's; the DOS build's tests run in
# DOSBox and in qemu (dostest/*_test.py).
set(BREVLIX_TESTS OFF)

# A test program could not be linked without the DOS runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
