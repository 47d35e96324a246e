// errno, and the reasons the tool's messages give for it.
#include <cerrno>
#include <cstring>

int errno = 0;

extern "C" char* strerror(int error) {
  switch (error) {
    case EACCES:
      return const_cast<char*>("access denied");
    case EBADF:
      return const_cast<char*>("invalid handle");
    case ENOSPC:
      return const_cast<char*>("disk full");
    default:
      return const_cast<char*>("input/output error");
  }
}
