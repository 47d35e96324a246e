// The console on Windows: it shows its OEM code page, which is DOS's, so
// titles read as they did on DOS; only control bytes are kept from it.
#include <io.h>

#include "terminal.h"

bool isTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void startTerminal() {}

ShownText showName(const char* name, size_t length, char* shown) {
  return showBytes(name, length, shown);
}

ShownText showTitle(const char* title, size_t length, char* shown) {
  return showBytes(title, length, shown);
}
