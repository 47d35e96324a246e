// Splitting, joining and matching DOS paths: the same on every platform.
#include "dosdir.h"

#include <algorithm>
#include <cstring>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char foldCase(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Puts `length` bytes of `from` into a given buffer of `size` bytes, cut to
// what fits before the terminating zero. Returns kCut when they do not fit,
// whether the buffer is given or not.
int putPart(char* to, size_t size, const char* from, size_t length) {
  int cut = size == 0 || length > size - 1 ? kCut : 0;
  if (to == nullptr || size == 0)
    return cut;
  length = std::min(length, size - 1);
  memcpy(to, from, length);
  to[length] = '\0';
  return cut;
}

// DOS takes the first '.' after a '*' in a name for the start of the
// extension, and a second one for an error.
bool hasDotAfterStar(const char* name) {
  bool star = false;
  for (; *name != '\0'; ++name) {
    if (*name == '*')
      star = true;
    else if (*name == '.' && star)
      return true;
  }
  return false;
}

bool isDotDirectory(const char* component, size_t length) {
  return (length == 1 && component[0] == '.') ||
         (length == 2 && component[0] == '.' && component[1] == '.');
}

// The 32-bit FNV-1a hash, over bytes as the match compares them.
constexpr uint32_t kKeyBasis = 2166136261u;
constexpr uint32_t kKeyPrime = 16777619u;

uint32_t addToKey(uint32_t key, const char* bytes) {
  for (; *bytes != '\0'; ++bytes)
    key = (key ^ static_cast<unsigned char>(foldCase(*bytes))) * kKeyPrime;
  return key;
}

bool hasWildcard(const char* part) {
  for (; *part != '\0'; ++part) {
    if (*part == '*' || *part == '?')
      return true;
  }
  return false;
}

// A bounded writer for fnmerge: it remembers when a part did not fit.
struct Joined {
  char* out;
  size_t size;
  size_t used = 0;
  bool fits = true;

  void append(const char* text, size_t length) {
    if (!fits || length >= size - used) {
      fits = false;
      return;
    }
    memcpy(out + used, text, length);
    used += length;
  }
};

}  // namespace

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext,
            const PathLimits& limits) {
  putPart(drive, limits.drive, path, 0);
  putPart(dir, limits.dir, path, 0);
  putPart(name, limits.name, path, 0);
  putPart(ext, limits.ext, path, 0);

  while (*path == ' ')
    ++path;
  const char* end = path + strnlen(path, limits.counted);
  int flags = *end != '\0' ? kCut : 0;

  const char* rest = path;
  if (end - path >= 2 && path[1] == ':') {
    flags |= putPart(drive, limits.drive, path, 2);
    rest += 2;
  }

  const char* component = rest;
  for (const char* p = rest; p < end; ++p) {
    if (isSeparator(*p))
      component = p + 1;
  }
  if (isDotDirectory(component, end - component))
    return flags | putPart(dir, limits.dir, rest, end - rest);
  flags |= putPart(dir, limits.dir, rest, component - rest);

  const char* dot = nullptr;
  for (const char* p = component; p < end; ++p) {
    if (*p == '.')
      dot = p;
  }
  if (dot == nullptr)
    return flags | putPart(name, limits.name, component, end - component);
  flags |= putPart(name, limits.name, component, dot - component);
  return flags | kExtension | putPart(ext, limits.ext, dot, end - dot);
}

bool fnmerge(char* path, size_t size, const char* drive, const char* dir,
             const char* name, const char* ext) {
  Joined joined{path, size};
  if (drive != nullptr && *drive != '\0') {
    joined.append(drive, 1);
    joined.append(":", 1);
  }
  if (dir != nullptr && *dir != '\0') {
    size_t length = strlen(dir);
    joined.append(dir, length);
    if (!isSeparator(dir[length - 1]))
      joined.append("\\", 1);
  }
  if (name != nullptr)
    joined.append(name, strlen(name));
  if (ext != nullptr)
    joined.append(ext, strlen(ext));

  // The terminating zero needs a byte even when no part adds one.
  if (!joined.fits || joined.used >= size) {
    if (size > 0)
      path[0] = '\0';
    return false;
  }
  path[joined.used] = '\0';
  return true;
}

bool matchPart(const char* pattern, size_t patternLength, const char* entry,
               size_t entryLength) {
  for (size_t i = 0; i < patternLength; ++i) {
    char p = pattern[i];
    if (p == '*')
      return true;
    if (i >= entryLength) {
      if (p != '?')
        return false;
    } else if (p != '?' && foldCase(p) != foldCase(entry[i])) {
      return false;
    }
  }
  return entryLength <= patternLength;
}

bool matchName(const char* patternName, const char* patternExt,
               const char* entry) {
  if (*patternName == '\0' || hasDotAfterStar(patternName))
    return false;
  const char* dot = strrchr(entry, '.');
  size_t nameLength = dot != nullptr ? dot - entry : strlen(entry);
  const char* ext = dot != nullptr ? dot + 1 : entry + nameLength;
  if (*patternExt == '.')
    ++patternExt;
  return matchPart(patternName, strlen(patternName), entry, nameLength) &&
         matchPart(patternExt, strlen(patternExt), ext, strlen(ext));
}

bool isLiteral(const char* patternName, const char* patternExt) {
  return !hasWildcard(patternName) && !hasWildcard(patternExt);
}

// A pattern without wildcards matches an entry when both parts are equal
// but for case: the name and extension it was split into, joined again
// with the '.' the extension begins with, or with one where it has none,
// are the entry's name given a '.' where it has none. The entry's last '.'
// is where the pattern's extension begins, which holds no other '.'.
uint32_t patternKey(const char* patternName, const char* patternExt) {
  return addToKey(addToKey(kKeyBasis, patternName),
                  *patternExt != '\0' ? patternExt : ".");
}

uint32_t entryKey(const char* entry) {
  const uint32_t key = addToKey(kKeyBasis, entry);
  return strrchr(entry, '.') != nullptr ? key : addToKey(key, ".");
}
