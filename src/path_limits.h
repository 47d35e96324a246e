// The sizes of DOS paths and of this platform's: the buffers of a path's
// parts, and how much of a path counts at all.
#ifndef BREVLIX_PATH_LIMITS_H_
#define BREVLIX_PATH_LIMITS_H_

#include <cstddef>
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
    .counted = kDosCounted,
    .path = kDosCounted + 1 + kDosFoundNameSize,
    .drive = 3,
    .dir = kDosCounted + 1,
    .name = 9,
    .ext = 5,
};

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
    .counted = kHostPathSize,
    .path = kHostPathSize,
    .drive = 3,
    .dir = kHostPathSize,
    .name = kHostNameSize,
    .ext = kHostNameSize,
};
inline constexpr bool kCutSpecFindsNothing = true;
inline constexpr size_t kFoundNameSize = kHostNameSize;
#endif

#endif  // BREVLIX_PATH_LIMITS_H_
