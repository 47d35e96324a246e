// The state of a running search on DOS (dosdir-dos.cpp), as DOS's find
// record holds it before the found name (ffblk, dosdir.h).
#ifndef BREVLIX_DOSDIR_DOS_H_
#define BREVLIX_DOSDIR_DOS_H_

struct SearchState {
  char reserved[21];  // DOS's own, where find-next goes on from
  // What was found beside its name, which the tool does not read.
  char attribute;
  char time[2];
  char date[2];
  char size[4];
};
static_assert(sizeof(SearchState) == 30);

#endif  // BREVLIX_DOSDIR_DOS_H_
