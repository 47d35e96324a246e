// What the directory searches of POSIX systems and Windows share.
#include "dosdir-host.h"

namespace {

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool startSearch(const char* pattern, ffblk* record, char* drive, char* dir) {
  record->search.release();
  record->ff_error = 0;
  char ownDrive[kHostLimits.drive];
  if (drive == nullptr)
    drive = ownDrive;
  fnsplit(pattern, drive, dir, record->search.name, record->search.ext);
  // "1:" or "?:" is a drive, and no letter: it names no drive on DOS or
  // Windows, and no file system here.
  return record->search.name[0] != '\0' &&
         (drive[0] == '\0' || isDriveLetter(drive[0]));
}
