// The directory search and the opening of found files on POSIX systems.
//
// There are no drives here: a drive prefix is dropped, and '\' in a drive
// and directory is turned into '/', where a path goes to the system. Found
// names are used byte for byte, since '\' is an ordinary character in them.
#include "dosdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

// Regular files, and links that resolve to regular files. The listing's
// entry type spares a stat for all but links and file systems that give
// none.
bool isOrdinaryFile(DIR* dir, const dirent* entry) {
  switch (entry->d_type) {
    case DT_REG:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat st;
      return fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 &&
             S_ISREG(st.st_mode);
    }
    default:
      return false;
  }
}

void endSearch(ffblk* record) {
  if (record->dir != nullptr) {
    closedir(static_cast<DIR*>(record->dir));
    record->dir = nullptr;
  }
}

}  // namespace

ffblk::~ffblk() { endSearch(this); }

int findfirst(const char* pattern, ffblk* record, int /*attrib*/) {
  endSearch(record);
  char dosDir[kHostLimits.dir];
  fnsplit(pattern, nullptr, dosDir, record->name, record->ext);
  if (record->name[0] == '\0')
    return -1;

  char hostDir[PATH_MAX];
  size_t length =
      hostDirectory(dosDir, strlen(dosDir), hostDir, sizeof hostDir);
  if (length == sizeof hostDir)
    return -1;
  if (length == 0)
    hostDir[length++] = '.';
  hostDir[length] = '\0';

  record->dir = opendir(hostDir);
  if (record->dir == nullptr)
    return -1;
  return findnext(record);
}

int findnext(ffblk* record) {
  DIR* dir = static_cast<DIR*>(record->dir);
  if (dir == nullptr)
    return -1;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // Names beginning with '.' are this system's hidden files.
    if (name[0] == '.' || !matchName(record->name, record->ext, name) ||
        !isOrdinaryFile(dir, entry))
      continue;
    size_t length = strnlen(name, sizeof record->ff_name - 1);
    memcpy(record->ff_name, name, length);
    record->ff_name[length] = '\0';
    return 0;
  }
  endSearch(record);
  return -1;
}

ssize_t readFoundFile(const char* path, const char* name, char* buffer,
                      size_t size) {
  size_t pathLength = strlen(path);
  size_t nameLength = strlen(name);
  if (nameLength > pathLength)
    return -1;

  // The path is drive, directory and name; the drive has no meaning here.
  size_t prefixLength = pathLength - nameLength;
  size_t driveLength = prefixLength >= 2 && path[1] == ':' ? 2 : 0;
  char hostPath[PATH_MAX];
  size_t used = hostDirectory(path + driveLength, prefixLength - driveLength,
                              hostPath, sizeof hostPath);
  if (used == sizeof hostPath || nameLength >= sizeof hostPath - used)
    return -1;
  memcpy(hostPath + used, name, nameLength + 1);

  // O_NONBLOCK: a FIFO put in place of a found file cannot stop the tool.
  int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return -1;
  ssize_t got = read(fd, buffer, size);
  // A header cut short may come from something that took the found file's
  // place since the search: a directory, a FIFO or a device is passed over
  // as the search passes it over. A whole header needs no such check.
  struct stat st;
  if (got < static_cast<ssize_t>(size) &&
      (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
    got = -1;
  close(fd);
  return got;
}
