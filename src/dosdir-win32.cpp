// The directory search and the opening of found files on Windows.
//
// Drives and both separators are native here, so paths go to the system as
// typed. A pattern with wildcards lists the whole directory and applies the
// shared match itself, since Windows's own wildcards differ: short-name
// aliases make "*.ng" match "abcdefgh.ngx", and '?' and "*." follow other
// rules. A name without wildcards is looked up by the system, which finds
// it in any case, and what it finds is matched as a listed entry is.
#include "dosdir.h"
#include "dosdir-host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "ansi-win32.h"

namespace {

constexpr wchar_t kAllEntries[] = L"*";

// Entries that are not ordinary files.
constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY |
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_DEVICE;

// Characters a Windows name cannot hold. A file system seen through another
// system can show them, but a path with them in it names no such file: '\'
// and '/' would lead into another directory, ':' into a stream of another
// file.
constexpr wchar_t kNotInNames[] = L"\\/:*?\"<>|";

// The tags of the Linux subsystem's FIFOs and devices, which not every
// Windows SDK names.
constexpr DWORD kReparseTagLxFifo = 0x80000024;
constexpr DWORD kReparseTagLxChr = 0x80000025;
constexpr DWORD kReparseTagLxBlk = 0x80000026;

// Reparse points that are files: links to a file (the directory attribute
// has already ruled out links to directories), and files whose data the
// system keeps elsewhere, such as cloud and deduplicated files. Sockets,
// the special files of the Linux subsystem and app execution aliases are
// not, nor is any other kind of link.
bool isPlainReparsePoint(DWORD tag) {
  switch (tag) {
    case IO_REPARSE_TAG_SYMLINK:
      return true;
    case IO_REPARSE_TAG_AF_UNIX:
    case kReparseTagLxFifo:
    case kReparseTagLxChr:
    case kReparseTagLxBlk:
    case IO_REPARSE_TAG_APPEXECLINK:
      return false;
    default:
      return !IsReparseTagNameSurrogate(tag);
  }
}

bool isOrdinaryFile(const WIN32_FIND_DATAW& entry) {
  if (entry.dwFileAttributes & kNotOrdinary)
    return false;
  return !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         isPlainReparsePoint(entry.dwReserved0);
}

// Whether a path ending in `name` names the file of that name. Windows
// drops a trailing '.' or space from a path, so that "T.NG." would open
// "T.NG".
bool opensAsListed(const wchar_t* name) {
  size_t length = wcslen(name);
  return !wcspbrk(name, kNotInNames) && length > 0 &&
         name[length - 1] != L'.' && name[length - 1] != L' ';
}

// Stores `entry` in the record when it is an ordinary file whose name
// matches the record's pattern.
bool takeMatch(const WIN32_FIND_DATAW& entry, ffblk* record) {
  char name[sizeof record->ff_name];
  if (!isOrdinaryFile(entry) || !opensAsListed(entry.cFileName) ||
      !toAnsi(entry.cFileName, name, sizeof name) ||
      !matchName(record->search.name, record->search.ext, name))
    return false;
  memcpy(record->ff_name, name, sizeof name);
  return true;
}

}  // namespace

void SearchState::release() {
  if (dir != nullptr) {
    FindClose(dir);
    dir = nullptr;
  }
}

int findfirst(const char* pattern, ffblk* record, int /*attrib*/) {
  char drive[kHostLimits.drive];
  char dir[kHostLimits.dir];
  if (!startSearch(pattern, record, drive, dir))
    return -1;

  // The pattern's drive and directory, then "*" or the name without
  // wildcards, in the system's own characters.
  const bool literal = isLiteral(record->search.name, record->search.ext);
  char directory[kHostLimits.path];
  wchar_t search[kHostLimits.path];
  if (!fnmerge(directory, sizeof directory, drive, dir,
               literal ? record->search.name : nullptr,
               literal ? record->search.ext : nullptr))
    return -1;
  int length = MultiByteToWideChar(CP_ACP, 0, directory, -1, search,
                                   kHostLimits.path);
  if (length == 0)
    return -1;
  if (!literal) {
    if (static_cast<size_t>(length) + wcslen(kAllEntries) > kHostLimits.path)
      return -1;
    wcscpy(search + length - 1, kAllEntries);
  }

  WIN32_FIND_DATAW entry;
  HANDLE handle = FindFirstFileW(search, &entry);
  if (handle == INVALID_HANDLE_VALUE)
    return -1;
  record->search.dir = handle;
  return takeMatch(entry, record) ? 0 : findnext(record);
}

int findnext(ffblk* record) {
  if (record->search.dir == nullptr)
    return -1;
  WIN32_FIND_DATAW entry;
  while (FindNextFileW(record->search.dir, &entry)) {
    if (takeMatch(entry, record))
      return 0;
  }
  // The system's reasons have no errno of their own.
  if (GetLastError() != ERROR_NO_MORE_FILES)
    record->ff_error = EIO;
  record->search.release();
  return -1;
}

FoundPlace placeOf(const ffblk& /*record*/) { return {-1, false}; }

ssize_t readFoundFile(const ffblk& record, const char* path, char* buffer,
                      size_t size) {
  return readFoundFile(placeOf(record), record.ff_name, path, buffer, size);
}

// The path names the file here.
ssize_t readFoundFile(const FoundPlace& /*place*/, const char* /*name*/,
                      const char* path, char* buffer, size_t size) {
  int fd = _open(path, _O_RDONLY | _O_BINARY);
  if (fd < 0)
    return -1;
  // A device name such as NUL.ng opens the device, not the file listed;
  // reading a console or a pipe could wait for ever.
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) !=
      FILE_TYPE_DISK) {
    _close(fd);
    return -1;
  }
  size_t got = 0;
  while (got < size) {
    int n = _read(fd, buffer + got, static_cast<unsigned>(size - got));
    if (n <= 0)
      break;
    got += n;
  }
  _close(fd);
  return got;
}
