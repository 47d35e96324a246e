// On DOS every file is read in its turn: there is one thread.
#include "readahead.h"

namespace {

FoundFile current;
bool currentTaken = false;

}  // namespace

void beginReadAhead(const char* /*drive*/, const char* /*dir*/) {}

void readAhead(const ffblk& record, const char* path) {
  current.name = record.ff_name;
  current.length =
      readFoundFile(record, path, current.header, sizeof current.header);
  currentTaken = true;
}

const FoundFile* nextRead(bool /*all*/) {
  if (!currentTaken)
    return nullptr;
  currentTaken = false;
  return &current;
}

void endReadAhead() { currentTaken = false; }
