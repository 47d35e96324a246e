// What the directory searches of POSIX systems and Windows share.
#include "dosdir.h"

bool startSearch(const char* pattern, ffblk* record, char* drive, char* dir) {
  record->release();
  record->ff_error = 0;
  fnsplit(pattern, drive, dir, record->name, record->ext);
  return record->name[0] != '\0';
}
