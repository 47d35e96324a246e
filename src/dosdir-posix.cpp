// The directory search and the opening of found files on POSIX systems.
//
// There are no drives here: a drive prefix is dropped, and '\' in a drive
// and directory is turned into '/', where a path goes to the system. Found
// names are used byte for byte, since '\' is an ordinary character in them.
#include "dosdir.h"
#include "dosdir-host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dirindex-posix.h"

namespace {

// Writes the system's form of a DOS directory of `length` bytes into `out`,
// unterminated. Returns its length, or `size` when it does not fit.
size_t hostDirectory(const char* dos, size_t length, char* out, size_t size) {
  if (length >= size)
    return size;
  for (size_t i = 0; i < length; ++i)
    out[i] = dos[i] == '\\' ? '/' : dos[i];
  return length;
}

bool isListedRegular(unsigned char type) {
#ifdef DT_UNKNOWN
  return type == DT_REG;
#else
  (void)type;
  return false;
#endif
}

// Regular files, and links that resolve to regular files. Where the listing
// gives an entry's type, it spares a stat for all but links and the entries
// of file systems that record no type.
bool isOrdinaryFile(int dir, const char* name, unsigned char type) {
  if (isListedRegular(type))
    return true;
#ifdef DT_UNKNOWN
  if (type != DT_LNK && type != DT_UNKNOWN)
    return false;
#endif
  struct stat st;
  return fstatat(dir, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// The directory that the running search reads or holds open, or -1.
int searchedDirectory(const ffblk& record) {
  if (record.search.index != nullptr)
    return indexedDirectory(*record.search.index);
  if (record.search.dir != nullptr)
    return dirfd(static_cast<DIR*>(record.search.dir));
  return -1;
}

// Stores the entry in the record when it is an ordinary file whose name
// matches the record's pattern.
bool takeMatch(const char* name, size_t length, unsigned char type,
               ffblk* record) {
  if (!mayBeListed(name, length, type) ||
      !matchName(record->search.name, record->search.ext, name) ||
      !isOrdinaryFile(searchedDirectory(*record), name, type))
    return false;
  memcpy(record->ff_name, name, length + 1);
  record->search.listedRegular = isListedRegular(type);
  return true;
}

// The next match of a search in a directory's index.
int findIndexed(ffblk* record) {
  SearchState& search = record->search;
  IndexedEntry entry;
  while (search.byKey ? nextOfKey(*search.index, search.key, search.next, entry)
                      : nextEntry(*search.index, search.next, entry)) {
    if (takeMatch(entry.name, entry.length, entry.type, record))
      return 0;
  }
  record->search.release();
  return -1;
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

void SearchState::release() {
  if (dir != nullptr) {
    closedir(static_cast<DIR*>(dir));
    dir = nullptr;
  }
  index = nullptr;
}

int findfirst(const char* pattern, ffblk* record, int /*attrib*/) {
  char dosDir[kHostLimits.dir];
  if (!startSearch(pattern, record, nullptr, dosDir))
    return -1;

  char hostDir[kHostPathSize];
  size_t length =
      hostDirectory(dosDir, strlen(dosDir), hostDir, sizeof hostDir);
  if (length == sizeof hostDir)
    return -1;
  if (length == 0)
    hostDir[length++] = '.';
  hostDir[length] = '\0';

  // A name without wildcards, or a directory named before, is searched in
  // the directory's index, which reads it no more than once.
  SearchState& search = record->search;
  const bool literal = isLiteral(search.name, search.ext);
  search.index = indexFor(hostDir, literal);
  if (search.index != nullptr) {
    search.byKey = literal && hasKeys(*search.index);
    search.key = patternKey(search.name, search.ext);
    search.next = search.byKey ? firstOfKey(*search.index, search.key)
                               : firstEntry(*search.index);
    return findIndexed(record);
  }
  search.dir = opendir(hostDir);
  if (search.dir == nullptr)
    return -1;
  return findnext(record);
}

int findnext(ffblk* record) {
  if (record->search.index != nullptr)
    return findIndexed(record);
  DIR* dir = static_cast<DIR*>(record->search.dir);
  if (dir == nullptr)
    return -1;
  // readdir tells its end from a failure only by errno.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (takeMatch(entry->d_name, strlen(entry->d_name), listedType(entry),
                  record))
      return 0;
    errno = 0;
  }
  record->ff_error = errno;
  record->search.release();
  return -1;
}

FoundPlace placeOf(const ffblk& record) {
  return {searchedDirectory(record), record.search.listedRegular};
}

ssize_t readFoundFile(const ffblk& record, const char* path, char* buffer,
                      size_t size) {
  return readFoundFile(placeOf(record), record.ff_name, path, buffer, size);
}

ssize_t readFoundFile(const FoundPlace& place, const char* name,
                      const char* /*path*/, char* buffer, size_t size) {
  if (place.dir < 0)
    return -1;
  // Something else may have taken the found file's place since the search.
  // O_NONBLOCK: a FIFO cannot stop the tool. A file listed as regular is
  // opened as one, at the cost of no further call: O_NOFOLLOW refuses a
  // link, pread a FIFO, a socket or a terminal, which cannot be read at an
  // offset, and a directory cannot be read at all. A file found through a
  // link or a stat is checked once it is open.
  const bool listedRegular = place.listedRegular;
  int fd = openat(place.dir, name,
                  O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                      (listedRegular ? O_NOFOLLOW : 0));
  if (fd < 0)
    return -1;
  struct stat st;
  ssize_t got = listedRegular || (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
                    ? pread(fd, buffer, size, 0)
                    : -1;
  close(fd);
  return got;
}
