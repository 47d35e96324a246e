// DOS directory services: splitting and joining DOS paths, and the
// find-first/find-next search for the files that match a file specification.
//
// Split, join and match are the same on every platform (dosdir.cpp); the
// search and the opening of a found file are per platform (dosdir-posix.cpp,
// dosdir-win32.cpp, dosdir-dos.cpp).
#ifndef BREVLIX_DOSDIR_H_
#define BREVLIX_DOSDIR_H_

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#if !defined(BREVLIX_DOS) && !defined(_WIN32)
#include <climits>
#endif

// Buffer sizes for the parts of a path, terminating zero included, and how
// many characters of a path count at all.
struct PathLimits {
  size_t counted;  // characters of a path that count; the rest is ignored
  size_t path;     // a joined path
  size_t drive;    // a letter and ':'
  size_t dir;      // directory, separators included
  size_t name;     // name, without extension
  size_t ext;      // extension, its leading '.' included
};

// MS-DOS's figures: 80 characters of a path count, and DOS cuts a name to 8
// characters and an extension to 3. DOS's find-first cuts no directory, so
// the directory holds all that counts. A joined path holds the most that
// the parts make, so that none is skipped: the characters that count, the
// '\' a join adds after "." or "..", and a found name (or ".ng").
inline constexpr size_t kDosCounted = 80;
inline constexpr size_t kDosFoundNameSize = 13;  // 8 characters, '.', 3, zero
inline constexpr PathLimits kDosLimits = {
    kDosCounted, kDosCounted + 1 + kDosFoundNameSize, 3, kDosCounted + 1, 9, 5};

#ifdef BREVLIX_DOS
// On DOS the figures are DOS's own, and a part cut to them is what DOS
// itself takes: TOOLSTOOLS.NG and TOOLSTOO.NG name the same file.
inline constexpr PathLimits kHostLimits = kDosLimits;
inline constexpr bool kCutSpecFindsNothing = false;
inline constexpr size_t kFoundNameSize = kDosFoundNameSize;
#else
// This platform's sizes of a path and of a name component, terminating zero
// included.
#ifdef _WIN32
inline constexpr size_t kHostPathSize = 260;  // MAX_PATH
inline constexpr size_t kHostNameSize = 256;  // 255 characters
#else
// POSIX leaves PATH_MAX and NAME_MAX undefined where they differ from one
// file system to another; Linux's figures stand in there. A longer path or
// name is passed over, never cut.
#ifdef PATH_MAX
inline constexpr size_t kHostPathSize = PATH_MAX;
#else
inline constexpr size_t kHostPathSize = 4096;
#endif
#ifdef NAME_MAX
inline constexpr size_t kHostNameSize = NAME_MAX + 1;
#else
inline constexpr size_t kHostNameSize = 256;
#endif
#endif

// This platform's figures: a DOS name of 8 characters would cut most names
// found here, and an 80-character path most deep directories. A
// specification cut to them finds nothing, since it could name another
// file.
inline constexpr PathLimits kHostLimits = {
    kHostPathSize, kHostPathSize, 3, kHostPathSize, kHostNameSize,
    kHostNameSize};
inline constexpr bool kCutSpecFindsNothing = true;
inline constexpr size_t kFoundNameSize = kHostNameSize;
#endif

// The flags fnsplit returns: the path has an extension; characters of the
// path were ignored, or a part was cut to fit its buffer.
inline constexpr int kExtension = 2;
inline constexpr int kCut = 32;

// Splits `path` into drive, directory, name and extension, any of which may
// be null. Every given buffer is emptied first, then filled; characters
// past `limits.counted` are ignored, and parts longer than their buffers in
// `limits` are cut. Returns kExtension when the path has an extension, and
// kCut when anything was ignored or cut, or'd together.
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext,
            const PathLimits& limits = kHostLimits);

// Joins the given parts into `path`, a buffer of `size` bytes. A directory
// that does not end in a separator gets a '\'. Returns false, leaving `path`
// empty, when the joined path would not fit.
bool fnmerge(char* path, size_t size, const char* drive, const char* dir,
             const char* name, const char* ext);

// Whether one part of an entry's name (its name or its extension, without
// the '.') matches the same part of a pattern, position by position: '?'
// matches any one character or the end of the entry's part, '*' matches the
// rest of the part, other characters match without regard to ASCII case.
bool matchPart(const char* pattern, size_t patternLength, const char* entry,
               size_t entryLength);

// Whether an entry's whole name matches a pattern's name and extension as
// fnsplit gives them (`patternExt` empty or starting with '.'). The entry's
// extension is what follows its last '.'. An empty pattern name matches
// nothing, nor does one with a '.' after a '*' (as in "*.NG." or "*.*.*"),
// which DOS's own search refuses; dots with no '*' before them, as in
// "A.B.NG", are matched as any other character.
bool matchName(const char* patternName, const char* patternExt,
               const char* entry);

// Whether a pattern's name and extension hold no wildcard. Such a pattern
// matches only names that differ from it in the case of ASCII letters, all
// of which have its key.
bool isLiteral(const char* patternName, const char* patternExt);

// The key of a pattern without wildcards, its name and extension as
// fnsplit gives them, and the key of an entry's whole name: a hash of the
// bytes with ASCII letters in one case, the name given a '.' when it has
// none, since "TOOLS." matches both "TOOLS" and "TOOLS.". Every entry that
// such a pattern matches has the pattern's key; an entry of another key it
// never matches.
uint32_t patternKey(const char* patternName, const char* patternExt);
uint32_t entryKey(const char* entry);

#ifdef BREVLIX_DOS
// The state of one running search: DOS's own find record, which DOS fills
// as the search's disk transfer area and continues from in find-next.
struct ffblk {
  char ff_reserved[21];  // DOS's state of the search
  char ff_attrib;
  char ff_ftime[2];
  char ff_fdate[2];
  char ff_fsize[4];
  char ff_name[kFoundNameSize];  // the found name, as DOS holds it
  // Past DOS's 43 bytes: EIO when find-next failed other than at the end
  // of the directory, or 0.
  int ff_error = 0;
};
static_assert(offsetof(ffblk, ff_name) + sizeof ffblk::ff_name == 43);
#else
// The state of one running search. It holds the open directory, which it
// releases when the search reaches its end or when the record goes away.
struct ffblk {
  char ff_name[kFoundNameSize];  // the found name, as the file system stores it
  // Why the search ended before the end of its directory, an errno value,
  // or 0. A directory that cannot be opened at all is no such case.
  int ff_error = 0;

  ffblk() = default;
  ffblk(const ffblk&) = delete;
  ffblk& operator=(const ffblk&) = delete;
  ~ffblk() { release(); }
  // Releases the open directory, if any (per platform).
  void release();

  void* dir = nullptr;  // the platform's open directory
  char name[kHostNameSize];
  char ext[kHostNameSize];
  // The found entry is listed as a regular file, not found to be one
  // through a link or a stat (POSIX).
  bool listedRegular = false;
#ifndef _WIN32
  // A search in a directory's index (dirindex-posix.h) leaves `dir`
  // closed: where it goes on in the index, and the key whose entries alone
  // it visits when the pattern has no wildcard and the index its table.
  const struct DirectoryIndex* index = nullptr;
  size_t next = 0;
  bool byKey = false;
  uint32_t key = 0;
#endif
};

// The start of findfirst on the systems other than DOS: releases what
// `record` held, and splits `pattern` into `drive` (which may be null),
// `dir` and the record's name and extension. Returns false when the
// pattern has no name, or a drive that is no letter (such as "1:"), either
// of which matches nothing.
bool startSearch(const char* pattern, ffblk* record, char* drive, char* dir);
#endif

// Starts a search for the ordinary files that match `pattern`, the only
// kind this search returns. Returns 0 with the first match in `record`, or
// -1 when nothing matches or the pattern's directory cannot be searched.
// `attrib` is always 0, and no platform uses it.
int findfirst(const char* pattern, ffblk* record, int attrib);

// Stores the next match of the same search in `record` and returns 0, or
// returns -1 when there is none. An entry whose name would not fit in
// ff_name is passed over. When the directory cannot be read to its end, the
// search ends there and ff_error says why.
int findnext(ffblk* record);

// Reads up to `size` bytes from the start of the file that `record` last
// found into `buffer`. `path` is its file path as typed, the
// specification's drive and directory followed by the found name. On POSIX
// systems the found name is opened in the directory the search holds open,
// so that it stays the file listed even when its path comes to lead
// elsewhere. Returns the number of bytes read, or -1 when the file cannot
// be opened or read, or is no longer a regular file; on POSIX systems, a
// device that someone allowed to make devices puts in place of a file
// listed as regular can be read.
ssize_t readFoundFile(const ffblk& record, const char* path, char* buffer,
                      size_t size);

#ifndef BREVLIX_DOS
// What reading the file that a search found takes from its record, kept
// apart from it, so that the file can be read while the search goes on:
// on POSIX systems the directory the search holds open, which stays open
// only while the search runs, and whether the file was listed as regular.
struct FoundPlace {
  int dir;  // -1 where a file is opened by its path
  bool listedRegular;
};
FoundPlace placeOf(const ffblk& record);

// Reads as readFoundFile does the file found as `name` at `place`, whose
// path is `path`.
ssize_t readFoundFile(const FoundPlace& place, const char* name,
                      const char* path, char* buffer, size_t size);
#endif

#endif  // BREVLIX_DOSDIR_H_
