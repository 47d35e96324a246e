#include "command_line-win32.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "ansi-win32.h"
#include "args.h"

namespace {

// The most UTF-16 units of a command line that Windows passes a program.
constexpr size_t kLineUnits = 32767;
// One-character arguments, each after a blank.
constexpr size_t kMostArguments = kLineUnits / 2 + 1;
// A unit takes at most 3 bytes in an ANSI code page: UTF-8 writes a
// character of one unit in up to 3, and one of two units in 4.
constexpr size_t kMostBytesPerUnit = 3;

wchar_t line[kLineUnits + 1];
wchar_t* wideArguments[kMostArguments];
char ansi[kLineUnits * kMostBytesPerUnit + kMostArguments];
char* arguments[kMostArguments];

}  // namespace

CommandArguments splitCommandLine(const wchar_t* given) {
  // A longer line is cut, as no caller can pass one.
  size_t length = wcsnlen(given, kLineUnits);
  wmemcpy(line, given, length);
  line[length] = L'\0';
  size_t count = splitCommandTail(line, wideArguments, kMostArguments);

  char* out = ansi;
  for (size_t i = 0; i < count; ++i) {
    const size_t room = kMostBytesPerUnit * wcslen(wideArguments[i]) + 1;
    if (toAnsi(wideArguments[i], out, room)) {
      arguments[i] = out;
      out += strlen(out) + 1;
    } else {
      arguments[i] = nullptr;
    }
  }
  return {static_cast<int>(count), arguments};
}

CommandArguments commandArguments() {
  return splitCommandLine(GetCommandLineW());
}
