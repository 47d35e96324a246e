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

#include "path_limits.h"

// The state each platform keeps of a running search (SearchState), which
// only its own search reads.
#if defined(BREVLIX_DOS)
#include "dosdir-dos.h"
#elif defined(_WIN32)
#include "dosdir-win32.h"
#else
#include "dosdir-posix.h"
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

// One running search: what it found last, and why it ended early. The
// platform's own state of the search comes first: on DOS the record is
// DOS's find record, which DOS fills as the search's disk transfer area,
// the found name at offset 30 of its 43 bytes.
struct ffblk {
  SearchState search;
  char ff_name[kFoundNameSize];  // the found name, as the file system holds it
  // Why the search ended before the end of its directory, an errno value,
  // or 0. A directory that cannot be opened at all is no such case.
  int ff_error = 0;
};
#ifdef BREVLIX_DOS
static_assert(offsetof(ffblk, ff_name) == 30 &&
              offsetof(ffblk, ff_name) + sizeof ffblk::ff_name == 43);
#endif

// Starts a search for the ordinary files that match `pattern`, the only
// kind this search returns. Returns 0 with the first match in `record`, or
// -1 when nothing matches or the pattern's directory cannot be searched.
// `attrib`, the attributes of the other entries it may find beside
// read-only and archive ones, is always 0: DOS's find-first is given it
// (dosdir-dos.cpp), the other platforms find ordinary files alone.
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
