// The indexes of the directories a run names more than once, on POSIX
// systems. Memory comes from malloc, as the program uses no C++ run-time
// library; an index that cannot be made leaves the search to read the
// directory itself.
#include "dirindex-posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
  // The directory held open, or -1 while the index holds it closed, and
  // which directory it is.
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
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

// The directories named once, by a name without wildcards, keep their
// indexes while these take at most this many bytes, the latest whatever it
// takes; one named again keeps its index for the rest of the run.
constexpr size_t kNamedOnceBytes = 1 << 20;
constexpr size_t kFirstCapacity = 4096;
constexpr size_t kSmallestTable = 16;
constexpr size_t kFirstNamedTable = 64;
// The directories indexes hold open where the system does not say how many
// descriptors the process may have.
constexpr size_t kHeldOpenUntold = 16;

// A directory the run has named, by its path as the search has it, which
// is kept in the same block of memory, after the record.
struct Named {
  uint32_t hash;
  size_t length;
  bool again;  // named more than once
  DirectoryIndex* index;
  Named* laterOnce;  // the next in the list of directories named once
  // Its neighbours among the indexes that hold their directories open, the
  // more recently named and the less.
  Named* newer;
  Named* older;
  const char* path() const { return reinterpret_cast<const char*>(this + 1); }
};

// Every directory the run has named, in a table by the hash of its path
// (open addressing, at most half full), so that a directory named again is
// found at once however many were named between.
Named** named = nullptr;
size_t namedMask = 0;
size_t namedCount = 0;

// The directories named once that hold an index, in the order they were
// named, and the bytes of their indexes. A directory named again stays in
// this list, and is passed over, until the list's end reaches it.
Named* earliestOnce = nullptr;
Named* latestOnce = nullptr;
size_t onceBytes = 0;

// The indexes that hold their directories open, the one named most
// recently first. Half of the descriptors the system allows the process
// are theirs at most; the rest are left to the files the run opens. An
// index named least recently closes its directory to make way, and opens
// it again, by its path, when the run names it again.
Named* newestOpen = nullptr;
Named* oldestOpen = nullptr;
size_t heldOpen = 0;
size_t mostHeldOpen = kHeldOpenUntold;

void freeIndex(DirectoryIndex* index) {
  if (index == nullptr)
    return;
  if (index->fd >= 0)
    close(index->fd);
  free(index->entries);
  free(index->table);
  free(index);
}

// What the directories of the run hold goes with the run's end, so that a
// memory checker finds nothing left. It is registered with atexit when the
// first directory is named: a static object's destructor would be
// registered, on ARM, through the C++ run-time library, which brevlix does
// without.
void forgetAll() {
  for (size_t slot = 0; named != nullptr && slot <= namedMask; ++slot) {
    if (named[slot] != nullptr) {
      freeIndex(named[slot]->index);
      free(named[slot]);
    }
  }
  free(named);
}

bool forgetAllRegistered = false;

void forgetAllAtExit() {
  if (!forgetAllRegistered)
    forgetAllRegistered = atexit(forgetAll) == 0;
}

// FNV-1a, over the path's bytes.
uint32_t pathHash(const char* path, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i)
    hash = (hash ^ static_cast<unsigned char>(path[i])) * 16777619u;
  return hash;
}

// The slot of the table where the directory of `path` is, or where it is
// to go.
Named** slotOf(const char* path, size_t length, uint32_t hash) {
  size_t slot = hash & namedMask;
  for (; named[slot] != nullptr; slot = (slot + 1) & namedMask) {
    const Named& each = *named[slot];
    if (each.hash == hash && each.length == length &&
        memcmp(each.path(), path, length) == 0)
      break;
  }
  return &named[slot];
}

// Makes room in the table for one more directory. Returns false when
// memory runs out.
bool makeRoom() {
  if (named != nullptr && 2 * (namedCount + 1) <= namedMask + 1)
    return true;
  const size_t size = named == nullptr ? kFirstNamedTable : 2 * (namedMask + 1);
  Named** old = named;
  const size_t oldSize = old == nullptr ? 0 : namedMask + 1;
  named = static_cast<Named**>(calloc(size, sizeof *named));
  if (named == nullptr) {
    named = old;
    return false;
  }
  namedMask = size - 1;
  for (size_t slot = 0; slot < oldSize; ++slot) {
    if (old[slot] != nullptr)
      *slotOf(old[slot]->path(), old[slot]->length, old[slot]->hash) =
          old[slot];
  }
  free(old);
  return true;
}

// The record of the directory at `path`, made when the run names it for
// the first time (`first`). Returns nullptr when memory runs out.
Named* namedAt(const char* path, bool& first) {
  const size_t length = strlen(path);
  const uint32_t hash = pathHash(path, length);
  Named** slot = named == nullptr ? nullptr : slotOf(path, length, hash);
  first = slot == nullptr || *slot == nullptr;
  if (!first)
    return *slot;
  forgetAllAtExit();
  if (!makeRoom())
    return nullptr;
  auto* record = static_cast<Named*>(malloc(sizeof(Named) + length + 1));
  if (record == nullptr)
    return nullptr;
  *record = {hash, length, false, nullptr, nullptr, nullptr, nullptr};
  memcpy(record + 1, path, length + 1);
  *slotOf(path, length, hash) = record;
  ++namedCount;
  return record;
}

void unlinkOpen(Named* record) {
  (record->newer != nullptr ? record->newer->older : newestOpen) =
      record->older;
  (record->older != nullptr ? record->older->newer : oldestOpen) =
      record->newer;
  record->newer = record->older = nullptr;
  --heldOpen;
}

void linkNewest(Named* record) {
  record->older = newestOpen;
  (newestOpen != nullptr ? newestOpen->newer : oldestOpen) = record;
  newestOpen = record;
  ++heldOpen;
}

size_t bytesOf(const DirectoryIndex& index) {
  return sizeof index + index.capacity;
}

// Frees the directory's index, which leaves the indexes of the directories
// named once, or those held open.
void forgetIndex(Named* record) {
  if (!record->again)
    onceBytes -= bytesOf(*record->index);
  if (record->index->fd >= 0)
    unlinkOpen(record);
  freeIndex(record->index);
  record->index = nullptr;
}

// Closes the directory of the index named least recently.
void closeOldest() {
  Named* record = oldestOpen;
  unlinkOpen(record);
  close(record->index->fd);
  record->index->fd = -1;
}

// Counts the index, which holds its directory open, among those held open,
// closing the directories of others beyond what the system allows.
void holdOpen(Named* record) {
  linkNewest(record);
  while (heldOpen > mostHeldOpen)
    closeOldest();
}

// The share of descriptors that indexes may hold, which a run takes anew
// whenever it reads a directory into an index. When the indexes hold their
// share, the process's limit is doubled, as far as the system allows: a
// limit as low as 1,024, the usual one, would have directories named in
// turn closed and opened again, each time they are named, once there are
// more than 512 of them.
void takeDescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return;
  if (limit.rlim_cur != RLIM_INFINITY && heldOpen >= limit.rlim_cur / 2 &&
      limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max / 2 < limit.rlim_cur
                          ? limit.rlim_max
                          : 2 * limit.rlim_cur;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
      limit = raised;
  }
  const rlim_t half =
      limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : limit.rlim_cur / 2;
  mostHeldOpen = static_cast<size_t>(
      std::max<rlim_t>(1, std::min<rlim_t>(half, SIZE_MAX)));
}

// Makes the index of a directory named again hold it open: the one it
// holds, or the directory its path leads to now when that is the one it
// closed. Returns false when the path leads to no directory, or to
// another.
bool reopen(Named* record) {
  DirectoryIndex& index = *record->index;
  if (index.fd >= 0) {
    unlinkOpen(record);
    linkNewest(record);
    return true;
  }
  const int fd = open(record->path(),
                      O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == index.device &&
      st.st_ino == index.inode) {
    index.fd = fd;
    holdOpen(record);
    return true;
  }
  if (fd >= 0)
    close(fd);
  return false;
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

// Gives back the room the entries were given to grow in, as an index may
// be kept for the rest of the run.
void fitEntries(DirectoryIndex* index) {
  if (index->used == 0 || index->used == index->capacity)
    return;
  if (char* fitted = static_cast<char*>(realloc(index->entries, index->used))) {
    index->entries = fitted;
    index->capacity = index->used;
  }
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
  // The index keeps the directory itself, not the listing's buffer, and
  // what tells it from another that takes its path.
  struct stat st;
  if (read) {
    index->fd = fcntl(dirfd(dir), F_DUPFD_CLOEXEC, 0);
    read = index->fd >= 0 && fstat(index->fd, &st) == 0;
  }
  closedir(dir);
  if (!read) {
    freeIndex(index);
    return nullptr;
  }
  index->device = st.st_dev;
  index->inode = st.st_ino;
  fitEntries(index);
  return index;
}

// Gives the directory a new index, which it holds open.
void readInto(Named* record) {
  record->index = readIndex(record->path());
  if (record->index == nullptr)
    return;
  takeDescriptorLimit();
  holdOpen(record);
}

// Keeps the new index of a directory named once, and as many of the
// earlier ones so named, latest first, as the room for them holds.
void keepNamedOnce(Named* record) {
  (latestOnce != nullptr ? latestOnce->laterOnce : earliestOnce) = record;
  latestOnce = record;
  onceBytes += bytesOf(*record->index);
  while (onceBytes > kNamedOnceBytes && earliestOnce != record) {
    Named* earliest = earliestOnce;
    earliestOnce = earliest->laterOnce;
    if (!earliest->again && earliest->index != nullptr)
      forgetIndex(earliest);
  }
}

// The directory is named for the second time: whatever index it holds, it
// keeps now.
void keepForTheRun(Named* record) {
  if (record->index != nullptr)
    onceBytes -= bytesOf(*record->index);
  record->again = true;
}

IndexedEntry entryAt(const DirectoryIndex& index, size_t place) {
  const char* name = index.entries + place + 1;
  return {name, strlen(name), static_cast<unsigned char>(index.entries[place])};
}

}  // namespace

const DirectoryIndex* indexFor(const char* path, bool literal) {
  bool first = false;
  Named* record = namedAt(path, first);
  if (record == nullptr)
    return nullptr;
  if (first) {
    if (!literal)
      return nullptr;
    readInto(record);
    if (record->index != nullptr)
      keepNamedOnce(record);
    return record->index;
  }
  if (!record->again)
    keepForTheRun(record);
  if (record->index != nullptr && !reopen(record))
    forgetIndex(record);
  if (record->index == nullptr)
    readInto(record);
  // Without its table, an index is searched entry by entry.
  if (literal && record->index != nullptr && record->index->table == nullptr)
    makeTable(record->index);
  return record->index;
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
