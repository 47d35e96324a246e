// The directory search and the opening of found files on MS-DOS, through
// DOS's own services: find-first and find-next decide what matches, as the
// other platforms imitate them.
#include "dosdir.h"

#include <cerrno>

#include "dos.h"

namespace {

constexpr uint16_t kSetDiskTransferArea = 0x1a00;
constexpr uint16_t kFindFirst = 0x4e00;
constexpr uint16_t kFindNext = 0x4f00;
// The error that ends every search.
constexpr uint16_t kNoMoreFiles = 18;
// Read only, and others may read and write the file meanwhile.
constexpr uint16_t kOpenForReading = 0x3d40;
constexpr uint16_t kRead = 0x3f00;

// Each search has its own record: DOS keeps the search's state in the
// disk transfer area, and the default one, in the PSP, lies on the command
// tail.
int find(uint16_t function, const char* pattern, int attrib, ffblk* record) {
  DosRegisters transferArea = {kSetDiskTransferArea, 0, 0, offsetOf(record)};
  callDos(transferArea);
  DosRegisters search = {function, 0, static_cast<uint16_t>(attrib),
                         offsetOf(pattern)};
  if (!callDos(search)) {
    // A find-first that fails found nothing, or no such directory; a
    // find-next that fails other than at the end could not read on.
    if (function == kFindNext && search.ax != kNoMoreFiles)
      record->ff_error = EIO;
    return -1;
  }
  // DOS ends the name within its field; nothing past it is read even where
  // something else filled the record.
  record->ff_name[kFoundNameSize - 1] = '\0';
  return 0;
}

}  // namespace

int findfirst(const char* pattern, ffblk* record, int attrib) {
  record->ff_error = 0;
  return find(kFindFirst, pattern, attrib, record);
}

int findnext(ffblk* record) { return find(kFindNext, nullptr, 0, record); }

ssize_t readFoundFile(const ffblk& /*record*/, const char* path, char* buffer,
                      size_t size) {
  DosRegisters open = {kOpenForReading, 0, 0, offsetOf(path)};
  if (!callDos(open))
    return -1;
  uint16_t handle = open.ax;
  // A name such as NUL.NG or CON.NG opens the device, whatever the
  // directory holds: reading the console would wait for a key.
  ssize_t got = -1;
  int info = dosDeviceInfo(handle);
  if (info >= 0 && !(info & kDeviceBit)) {
    DosRegisters read = {kRead, handle, static_cast<uint16_t>(size),
                         offsetOf(buffer)};
    if (callDos(read))
      got = read.ax;
  }
  dosClose(handle);
  return got;
}
