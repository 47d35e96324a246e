// The console on Windows. Its code page can be any, and is rarely DOS's,
// so the list is written to it as Unicode: titles from code page 437, as
// DOS showed them, and names from the ANSI code page, in which the search
// gives them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "terminal.h"

namespace {

// The console is written this many UTF-16 units at a time.
constexpr int kWideChunk = 512;
constexpr unsigned char kFirstContinuation = 0x80;
constexpr unsigned char kLastContinuation = 0xbf;

HANDLE consoleOf(FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool isContinuation(unsigned char byte) {
  return byte >= kFirstContinuation && byte <= kLastContinuation;
}

// The code point that the UTF-16 units at `units` begin, and how many units
// it takes. An unpaired surrogate stands for itself.
char32_t codePointAt(const wchar_t* units, int count, int* taken) {
  char16_t first = units[0];
  if (first >= 0xd800 && first <= 0xdbff && count > 1 &&
      units[1] >= 0xdc00 && units[1] <= 0xdfff) {
    *taken = 2;
    return 0x10000 + ((first - 0xd800) << 10) + (units[1] - 0xdc00);
  }
  *taken = 1;
  return first;
}

}  // namespace

// A console, not merely a character device: `> NUL` is written as a file.
bool isTerminal(FILE* stream) {
  DWORD mode;
  return GetConsoleMode(consoleOf(stream), &mode) != 0;
}

void startTerminal() {}

void setBinaryMode(FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// The text is UTF-8 (showName, showTitle), written in pieces that end
// between characters.
int writeToTerminal(FILE* stream, const char* text, size_t length) {
  HANDLE console = consoleOf(stream);
  while (length > 0) {
    size_t piece = length < kWideChunk ? length : kWideChunk;
    while (piece < length && piece > 0 && isContinuation(text[piece]))
      --piece;
    wchar_t wide[kWideChunk];
    int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(piece),
                                    wide, kWideChunk);
    DWORD written = 0;
    if (units == 0 ||
        !WriteConsoleW(console, wide, static_cast<DWORD>(units), &written,
                       nullptr) ||
        written != static_cast<DWORD>(units)) {
      errno = EIO;
      return EOF;
    }
    text += piece;
    length -= piece;
  }
  return 0;
}

// The name in the ANSI code page as Unicode in UTF-8, with each control
// and format character as '?'. Each character takes a column.
ShownText showName(const char* name, size_t length, char* shown) {
  ShownText result{shown, 0, 0};
  if (length == 0)
    return result;
  // A name of the ANSI code page takes at most one UTF-16 unit per byte.
  wchar_t wide[kWideChunk];
  int units = MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(length),
                                  wide, kWideChunk);
  if (units == 0)
    return showBytes(name, length, shown);
  for (int i = 0; i < units;) {
    int taken;
    char32_t code = codePointAt(wide + i, units - i, &taken);
    if (isUnshownCharacter(code))
      shown[result.length++] = kUnshown;
    else
      result.length += putUtf8(code, shown + result.length);
    ++result.columns;
    i += taken;
  }
  return result;
}

ShownText showTitle(const char* title, size_t length, char* shown) {
  return showCp437AsUtf8(title, length, shown);
}
