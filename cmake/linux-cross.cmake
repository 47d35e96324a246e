# What the Linux toolchain files (cmake/linux-*.cmake) share, once each has
# named its target: the GNU toolchain of that target, and no library of the
# build machine. cmake/musl.cmake then links brevlix against musl.
set(CMAKE_C_COMPILER ${BREVLIX_GNU_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BREVLIX_GNU_TRIPLE}-g++)

# Libraries and packages only of the target: GoogleTest is then built from
# its sources for it, as in the Windows build.
set(CMAKE_FIND_ROOT_PATH /usr/${BREVLIX_GNU_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
