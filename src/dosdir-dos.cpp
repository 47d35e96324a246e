// The directory search and the opening of found files on MS-DOS, through
// DOS's own services: find-first and find-next decide what matches, as the
// other platforms imitate them.
#include "dosdir.h"

#include <cerrno>

#include "dos.h"

namespace {

// What a find that ended with `error` returns. DOS ends a found name within
// its field; nothing past it is read even where something else filled the
// record.
int found(int error, ffblk* record) {
  if (error != 0)
    return -1;
  record->ff_name[kFoundNameSize - 1] = '\0';
  return 0;
}

}  // namespace

// Each search has its record as its disk transfer area, where DOS keeps the
// search's state: the default one, in the PSP, lies on the command tail.
int findfirst(const char* pattern, ffblk* record, int attrib) {
  record->ff_error = 0;
  dosSetTransferArea(record);
  // A find-first that fails found nothing, or no such directory.
  return found(dosFindFirst(pattern, static_cast<uint8_t>(attrib)), record);
}

int findnext(ffblk* record) {
  dosSetTransferArea(record);
  int error = dosFindNext();
  // A find-next that fails other than at the end could not read on.
  if (error != 0 && error != kNoMoreFiles)
    record->ff_error = EIO;
  return found(error, record);
}

ssize_t readFoundFile(const ffblk& /*record*/, const char* path, char* buffer,
                      size_t size) {
  DosHandle handle;
  if (dosOpenForReading(path, handle) != 0)
    return -1;
  // A name such as NUL.NG or CON.NG opens the device, whatever the
  // directory holds: reading the console would wait for a key.
  ssize_t got = -1;
  unsigned read = 0;
  if (isDiskFile(dosDeviceInfo(handle)) &&
      dosRead(handle, buffer, static_cast<unsigned>(size), read) == 0)
    got = read;
  dosClose(handle);
  return got;
}
