// The state of a running search on POSIX systems (dosdir-posix.cpp), kept
// in its ffblk (dosdir.h). It holds the open directory, which it releases
// when the search reaches its end or when the record goes away.
#ifndef BREVLIX_DOSDIR_POSIX_H_
#define BREVLIX_DOSDIR_POSIX_H_

#include <cstddef>
#include <cstdint>

#include "path_limits.h"

struct DirectoryIndex;
struct dirent;

struct SearchState {
  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
  ~SearchState() { release(); }
  // Releases the open directory, if any.
  void release();

  void* dir = nullptr;  // the open directory, a DIR
  // The pattern's name and extension (dosdir-host.h).
  char name[kHostNameSize];
  char ext[kHostNameSize];
  // The found entry is listed as a regular file, not found to be one
  // through a link or a stat.
  bool listedRegular = false;
  // A search in a directory's index (dirindex-posix.h) leaves `dir`
  // closed: where it goes on in the index, and the key whose entries alone
  // it visits when the pattern has no wildcard and the index its table.
  const DirectoryIndex* index = nullptr;
  size_t next = 0;
  bool byKey = false;
  uint32_t key = 0;
};

// An entry's type as the listing gives it: dirent's d_type, or 0 where the
// listing gives none.
unsigned char listedType(const dirent* entry);

// Whether an entry of a listing, of `length` bytes and of the listing's
// `type`, can be a file that a search lists, before its name is matched:
// names beginning with '.' are this system's hidden files, and a name too
// long to keep whole could only be cut into the name of another file.
bool mayBeListed(const char* name, size_t length, unsigned char type);

#endif  // BREVLIX_DOSDIR_POSIX_H_
