// The indexes of the directories a run names more than once, on POSIX
// systems. Memory comes from malloc, as the program uses no C++ run-time
// library; an index that cannot be made leaves the search to read the
// directory itself.
#include "dirindex-posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dosdir.h"

// The entries are kept one after another in `entries`, each its type, its
// name and a zero, in the directory's order. The table, made when the
// directory is named again, holds for each entry its key and its place in
// `entries` plus one; 0 marks a free slot. It is at most half full, and an
// entry goes into the first free slot from its key's own, so that the
// entries of one key lie in the order they came between that slot and the
// next free one.
struct DirectoryIndex {
  int fd = -1;
  char* entries = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  size_t count = 0;
  struct Slot {
    uint32_t key;
    uint32_t place;
  };
  Slot* table = nullptr;
  size_t mask = 0;  // the table's size, a power of two, less one
};

namespace {

// How many directories a run remembers at a time; the one named least
// recently makes way for another. Each index holds its directory open.
constexpr size_t kRemembered = 16;
constexpr size_t kFirstCapacity = 4096;
constexpr size_t kSmallestTable = 16;

void freeIndex(DirectoryIndex* index) {
  if (index == nullptr)
    return;
  if (index->fd >= 0)
    close(index->fd);
  free(index->entries);
  free(index->table);
  free(index);
}

// A slot's path is its own, so that a run that names each directory once
// asks for no memory at all. A free slot has an empty path; all start
// free, zeroed as static storage is, with no code run at start-up.
struct Remembered {
  DirectoryIndex* index;
  unsigned long lastNamed;
  char path[kHostPathSize];
};

Remembered remembered[kRemembered];
unsigned long named = 0;

// Frees a slot, writing no page of one that is free already.
void forget(Remembered& slot) {
  if (slot.path[0] == '\0')
    return;
  freeIndex(slot.index);
  slot.index = nullptr;
  slot.lastNamed = 0;
  slot.path[0] = '\0';
}

// What the directories of the run hold goes with the run's end, so that a
// memory checker finds nothing left. It is registered with atexit when the
// first index is read: a static object's destructor would be registered,
// on ARM, through the C++ run-time library, which brevlix does without.
void forgetAll() {
  for (Remembered& slot : remembered)
    forget(slot);
}

bool forgetAllRegistered = false;

void forgetAllAtExit() {
  if (!forgetAllRegistered)
    forgetAllRegistered = atexit(forgetAll) == 0;
}

// Adds one entry to `index->entries`. Returns false when memory runs out,
// or the entries would outgrow the table's places.
bool append(DirectoryIndex* index, const char* name, size_t length,
            unsigned char type) {
  const size_t size = 1 + length + 1;
  if (size > UINT32_MAX - index->used)
    return false;
  if (size > index->capacity - index->used) {
    size_t capacity = index->capacity == 0 ? kFirstCapacity : index->capacity;
    while (size > capacity - index->used)
      capacity *= 2;
    char* grown = static_cast<char*>(realloc(index->entries, capacity));
    if (grown == nullptr)
      return false;
    index->entries = grown;
    index->capacity = capacity;
  }
  char* at = index->entries + index->used;
  at[0] = static_cast<char>(type);
  memcpy(at + 1, name, length + 1);
  index->used += size;
  ++index->count;
  return true;
}

// Makes the table of the index's keys, which it lacks when memory runs out.
void makeTable(DirectoryIndex* index) {
  size_t size = kSmallestTable;
  while (size / 2 < index->count)
    size *= 2;
  index->table =
      static_cast<DirectoryIndex::Slot*>(calloc(size, sizeof *index->table));
  if (index->table == nullptr)
    return;
  index->mask = size - 1;
  for (size_t at = 0; at < index->used;) {
    const char* name = index->entries + at + 1;
    const uint32_t key = entryKey(name);
    size_t slot = key & index->mask;
    while (index->table[slot].place != 0)
      slot = (slot + 1) & index->mask;
    index->table[slot] = {key, static_cast<uint32_t>(at + 1)};
    at += 1 + strlen(name) + 1;
  }
}

// Reads the directory at `path` into a new index that holds it open, as
// yet without its table. Returns nullptr when it cannot be opened or read
// to its end, or memory runs out.
DirectoryIndex* readIndex(const char* path) {
  DIR* dir = opendir(path);
  if (dir == nullptr)
    return nullptr;
  auto* index = static_cast<DirectoryIndex*>(malloc(sizeof(DirectoryIndex)));
  bool read = index != nullptr;
  if (read) {
    *index = DirectoryIndex();
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      const size_t length = strlen(entry->d_name);
      if (mayBeListed(entry->d_name, length, listedType(entry)) &&
          !append(index, entry->d_name, length, listedType(entry))) {
        read = false;
        break;
      }
      errno = 0;
    }
    read = read && errno == 0;
  }
  // The index keeps the directory itself, not the listing's buffer.
  if (read) {
    index->fd = fcntl(dirfd(dir), F_DUPFD_CLOEXEC, 0);
    read = index->fd >= 0;
  }
  closedir(dir);
  if (!read) {
    freeIndex(index);
    return nullptr;
  }
  return index;
}

// The slot of `path`, or the one it is to take: a free one, or the one
// named least recently.
Remembered& slotFor(const char* path, bool& found) {
  Remembered* oldest = &remembered[0];
  for (Remembered& slot : remembered) {
    if (slot.path[0] != '\0' && strcmp(slot.path, path) == 0) {
      found = true;
      return slot;
    }
    if (slot.lastNamed < oldest->lastNamed)
      oldest = &slot;
  }
  found = false;
  return *oldest;
}

IndexedEntry entryAt(const DirectoryIndex& index, size_t place) {
  const char* name = index.entries + place + 1;
  return {name, strlen(name), static_cast<unsigned char>(index.entries[place])};
}

}  // namespace

unsigned char listedType(const dirent* entry) {
#ifdef DT_UNKNOWN
  return entry->d_type;
#else
  (void)entry;
  return 0;
#endif
}

bool mayBeListed(const char* name, size_t length, unsigned char type) {
#ifdef DT_UNKNOWN
  if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
    return false;
#else
  (void)type;
#endif
  return name[0] != '.' && length < kFoundNameSize;
}

const DirectoryIndex* indexFor(const char* path, bool literal) {
  bool found = false;
  Remembered& slot = slotFor(path, found);
  if (!found) {
    forget(slot);
    memcpy(slot.path, path, strlen(path) + 1);
  }
  slot.lastNamed = ++named;
  if (!found && !literal)
    return nullptr;
  if (slot.index == nullptr) {
    forgetAllAtExit();
    slot.index = readIndex(path);
  }
  // Without its table, an index is searched entry by entry.
  if (found && literal && slot.index != nullptr && slot.index->table == nullptr)
    makeTable(slot.index);
  return slot.index;
}

bool hasKeys(const DirectoryIndex& index) { return index.table != nullptr; }

int indexedDirectory(const DirectoryIndex& index) { return index.fd; }

size_t firstEntry(const DirectoryIndex& /*index*/) { return 0; }

size_t firstOfKey(const DirectoryIndex& index, uint32_t key) {
  return key & index.mask;
}

bool nextEntry(const DirectoryIndex& index, size_t& at, IndexedEntry& entry) {
  if (at >= index.used)
    return false;
  entry = entryAt(index, at);
  at += 1 + entry.length + 1;
  return true;
}

bool nextOfKey(const DirectoryIndex& index, uint32_t key, size_t& at,
               IndexedEntry& entry) {
  for (; index.table[at].place != 0; at = (at + 1) & index.mask) {
    const DirectoryIndex::Slot& slot = index.table[at];
    if (slot.key == key) {
      entry = entryAt(index, slot.place - 1);
      at = (at + 1) & index.mask;
      return true;
    }
  }
  return false;
}
