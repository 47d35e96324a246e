// What the directory searches of POSIX systems and Windows share
// (dosdir-host.cpp), which DOS's own search has no use for.
#ifndef BREVLIX_DOSDIR_HOST_H_
#define BREVLIX_DOSDIR_HOST_H_

#include "dosdir.h"

// The start of findfirst: releases what `record` held, and splits
// `pattern` into `drive` (which may be null), `dir` and the search's name
// and extension. Returns false when the pattern has no name, or a drive
// that is no letter (such as "1:"), either of which matches nothing.
bool startSearch(const char* pattern, ffblk* record, char* drive, char* dir);

#endif  // BREVLIX_DOSDIR_HOST_H_
