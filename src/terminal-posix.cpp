// The terminal on POSIX systems: it shows the characters of its locale.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "format_characters.h"
#include "terminal.h"

namespace {

bool utf8Locale = false;

}  // namespace

bool isTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

void startTerminal() {
  // Only the character type is taken from the environment: messages and
  // numbers stay those of the C locale.
  if (setlocale(LC_CTYPE, "") != nullptr)
    utf8Locale = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// The C library writes every byte as it is.
void setBinaryMode(FILE* /*stream*/) {}

// The line is flushed at once, so that it shows as it is found.
int writeToTerminal(FILE* stream, const char* text, size_t length) {
  if (fwrite(text, 1, length, stream) != length)
    return EOF;
  return fflush(stream);
}

// Each printable character of the locale as it is, every other byte as
// '?', as ls shows names, and each format character as one '?'; the
// columns are those the characters take. The C libraries of these systems
// give wide characters as Unicode code points.
ShownText showName(const char* name, size_t length, char* shown) {
  ShownText result{shown, 0, 0};
  mbstate_t state{};
  for (size_t i = 0; i < length;) {
    wchar_t c;
    size_t bytes = mbrtowc(&c, name + i, length - i, &state);
    bool character = bytes != 0 && bytes <= length - i;
    int width = -1;
    if (character && iswprint(c) && !isFormatCharacter(c))
      width = wcwidth(c);
    if (width < 0) {
      shown[result.length++] = kUnshown;
      ++result.columns;
      i += character && isFormatCharacter(c) ? bytes : 1;
      state = mbstate_t{};
      continue;
    }
    memcpy(shown + result.length, name + i, bytes);
    result.length += bytes;
    result.columns += width;
    i += bytes;
  }
  return result;
}

// A UTF-8 terminal can show every character of code page 437; in any other
// locale its upper half is no characters, and some of it control codes.
ShownText showTitle(const char* title, size_t length, char* shown) {
  if (utf8Locale)
    return showCp437AsUtf8(title, length, shown);
  return showAscii(title, length, shown);
}
