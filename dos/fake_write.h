// DOS's write and close (dosWrite and dosClose, dos.h) for the runtime's
// tests on the host: the bytes written to each handle collect in a string,
// and a handle can be made to fail with a DOS error code or to take no
// more than some bytes, as a full disk does.
#ifndef BREVLIX_DOS_FAKE_WRITE_H_
#define BREVLIX_DOS_FAKE_WRITE_H_

#include <string>
#include <vector>

#include "dos.h"

struct FakeHandle {
  std::string written;
  std::vector<size_t> writeSizes;  // the size of each write asked for
  int error = 0;                   // the DOS error code every write gets
  size_t room = static_cast<size_t>(-1);  // bytes the disk still takes
  bool closed = false;  // closed, and every later write or close fails
  int closeError = 0;   // the DOS error code a close gets
};

// The handle of that number, made anew.
FakeHandle& freshHandle(DosHandle handle);

#endif  // BREVLIX_DOS_FAKE_WRITE_H_
