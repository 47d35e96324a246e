// The directories a run names more than once: a shell's expansion of
// "*/*.NG" names a directory for each of its files, in whatever order, and
// an index reads such a directory once for the run instead of once for
// every name. A search for a pattern with wildcards reads the directory
// itself the first time it is named; a name without wildcards, and any
// pattern after that, reads it into an index, which holds the directory
// open and its entries in the directory's order. Named again, the
// directory's index gets a table of its entries by their key (entryKey),
// where a name without wildcards is looked up rather than searched for.
// Every directory named is remembered by its path; one named more than once
// keeps its index for the rest of the run, one named once by a name keeps
// it while the indexes of those so named take little room. Should the
// indexes hold more directories open than the system allows descriptors
// for, the one named least recently is closed, and opened again by its path
// when it is named: its index is kept when the path leads to the same
// directory, and the directory is read anew when it leads to another.
#ifndef BREVLIX_DIRINDEX_POSIX_H_
#define BREVLIX_DIRINDEX_POSIX_H_

#include <cstddef>
#include <cstdint>

struct DirectoryIndex;

// The index of the directory at `path`, the system's form of a pattern's
// directory, for a search of a pattern with wildcards or without
// (`literal`), read now or when the run named the directory before;
// nullptr when the search is to read the directory itself: a pattern with
// wildcards names it for the first time, or it cannot be read to its end
// or kept. The index holds its directory open until the next call.
const DirectoryIndex* indexFor(const char* path, bool literal);

// Whether the index has its table of keys, where firstOfKey and nextOfKey
// look names up; without it, a search goes through every entry.
bool hasKeys(const DirectoryIndex& index);

// The directory the index holds open, where its files are opened.
int indexedDirectory(const DirectoryIndex& index);

// One entry of an index: its name and the name's length, and its type as
// the listing gave it.
struct IndexedEntry {
  const char* name;
  size_t length;
  unsigned char type;
};

// Where a walk of an index starts: all entries, or those of one key (when
// it has its table).
size_t firstEntry(const DirectoryIndex& index);
size_t firstOfKey(const DirectoryIndex& index, uint32_t key);

// The entry at `at` of a walk over all entries, or of those of `key`,
// moving `at` past it. Returns false at the end of the walk. Either walk
// gives its entries in the directory's order.
bool nextEntry(const DirectoryIndex& index, size_t& at, IndexedEntry& entry);
bool nextOfKey(const DirectoryIndex& index, uint32_t key, size_t& at,
               IndexedEntry& entry);

#endif  // BREVLIX_DIRINDEX_POSIX_H_
