// The console on MS-DOS: it shows code page 437, the titles' own, so only
// control bytes are kept from it.
#include "terminal.h"

#include "dos.h"

bool isTerminal(FILE* stream) {
  return isConsoleDevice(dosDeviceInfo(fileno(stream)));
}

void startTerminal() {}

void setBinaryMode(FILE* stream) { streamSetBinary(*stream); }

int writeToTerminal(FILE* stream, const char* text, size_t length) {
  if (fwrite(text, 1, length, stream) != length)
    return EOF;
  return fflush(stream);
}

ShownText showName(const char* name, size_t length, char* shown) {
  return showBytes(name, length, shown);
}

ShownText showTitle(const char* title, size_t length, char* shown) {
  return showBytes(title, length, shown);
}
