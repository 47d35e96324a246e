// A DOS program's arguments: the command tail split as DOS C start-up code
// splits it, and the program's own path from its environment block.
// brevlix.exe splits its command line by the same rule.
#ifndef BREVLIX_DOS_ARGS_H_
#define BREVLIX_DOS_ARGS_H_

#include <cstddef>
#include <cstdint>

// The most characters of a command tail that DOS holds in the PSP, its CR
// included where it has one.
inline constexpr size_t kCommandTailSize = 127;

// Copies into `out`, of kCommandTailSize + 1 bytes, the command tail at
// `tail` that DOS counts as `length` bytes, up to its first CR and at most
// kCommandTailSize bytes, and ends it with a zero: a count that runs past
// the CR, or past the PSP, is not to be trusted.
void copyCommandTail(const char* tail, size_t length, char* out);

// Splits `tail`, a zero-terminated command tail, in place into arguments:
// spaces and tabs separate them, and double quotes make one argument of
// what they enclose, spaces and tabs included; the quotes are taken out,
// and a quote left open runs to the end. A backslash is a character like
// any other, never an escape, since DOS paths are made of them. No
// wildcard is expanded. Puts at most `capacity` pointers into `arguments`
// and returns how many it put.
//
// `Char` is char for a DOS command tail, wchar_t for a Windows command
// line, which brevlix.exe splits by the same rule.
template <class Char>
size_t splitCommandTail(Char* tail, Char** arguments, size_t capacity) {
  auto isSeparator = [](Char c) { return c == ' ' || c == '\t'; };
  size_t count = 0;
  Char* in = tail;
  while (count < capacity) {
    while (isSeparator(*in))
      ++in;
    if (*in == '\0')
      break;
    // The argument is written over the tail as it is read; taking out the
    // quotes only ever moves it to the left.
    Char* out = in;
    arguments[count++] = out;
    bool quoted = false;
    for (; *in != '\0' && (quoted || !isSeparator(*in)); ++in) {
      if (*in == '"')
        quoted = !quoted;
      else
        *out++ = *in;
    }
    bool more = *in != '\0';
    *out = '\0';
    if (!more)
      break;
    ++in;
  }
  return count;
}

// The most bytes of an environment block that are read, the most DOS
// gives one.
inline constexpr size_t kEnvironmentLimit = 32 * 1024;

// Copies the program's path from a DOS environment block into `path`, of
// `size` bytes. From DOS 3 on the block holds, after the variables (each
// a zero-terminated string) and the empty string that ends them, a word
// that counts the strings after it, then the path. `byteAt(offset)` reads
// the block. Returns false when it holds no path within kEnvironmentLimit
// bytes, or the path does not fit.
template <class ByteAt>
bool programPath(ByteAt byteAt, char* path, size_t size) {
  size_t offset = 0;
  while (offset < kEnvironmentLimit && byteAt(offset) != 0) {
    while (offset < kEnvironmentLimit && byteAt(offset) != 0)
      ++offset;
    ++offset;
  }
  constexpr size_t kCountSize = 2;
  size_t start = offset + 1;
  if (start + kCountSize >= kEnvironmentLimit ||
      (byteAt(start) == 0 && byteAt(start + 1) == 0))
    return false;
  start += kCountSize;
  for (size_t length = 0; length < size; ++length) {
    if (start + length >= kEnvironmentLimit)
      return false;
    path[length] = static_cast<char>(byteAt(start + length));
    if (path[length] == '\0')
      return length > 0;
  }
  return false;
}

#endif  // BREVLIX_DOS_ARGS_H_
