// The console on MS-DOS: it shows code page 437, the titles' own, so only
// control bytes are kept from it, as on Windows.
#include "terminal.h"

#include "dos.h"

bool isTerminal(FILE* stream) {
  int info = dosDeviceInfo(fileno(stream));
  return info >= 0 && (info & kDeviceBit) &&
         (info & (kConsoleInputBit | kConsoleOutputBit));
}

void startTerminal() {}

ShownText showName(const char* name, size_t length, char* shown) {
  return showBytes(name, length, shown);
}

ShownText showTitle(const char* title, size_t length, char* shown) {
  return showBytes(title, length, shown);
}
