// The state of a running search on Windows (dosdir-win32.cpp), kept in its
// ffblk (dosdir.h). It holds the system's search, which it releases when
// the search reaches its end or when the record goes away.
#ifndef BREVLIX_DOSDIR_WIN32_H_
#define BREVLIX_DOSDIR_WIN32_H_

#include "path_limits.h"

struct SearchState {
  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
  ~SearchState() { release(); }
  // Releases the system's search, if any.
  void release();

  void* dir = nullptr;  // the system's search, a HANDLE
  // The pattern's name and extension (dosdir-host.h).
  char name[kHostNameSize];
  char ext[kHostNameSize];
};

#endif  // BREVLIX_DOSDIR_WIN32_H_
