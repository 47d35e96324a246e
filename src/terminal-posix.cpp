// The terminal on POSIX systems: it shows the characters of its locale.
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "format_characters.h"
#include "terminal.h"

namespace {

bool utf8Locale = false;

// The locale the environment names for the character type, in POSIX's
// order: LC_ALL, then LC_CTYPE, then LANG, the first that is set and not
// empty; with none of them, the C locale.
const char* environmentLocale() {
  static const char* const kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* variable : kVariables) {
    const char* name = getenv(variable);
    if (name != nullptr && *name != '\0')
      return name;
  }
  return "";
}

// Whether a locale name such as en_US.UTF-8 or de_DE.utf8@euro names the
// UTF-8 encoding: its codeset, from the dot to the end or to an '@'.
bool namesUtf8(const char* locale) {
  const char* codeset = strchr(locale, '.');
  if (codeset == nullptr)
    return false;
  ++codeset;
  const size_t length = strcspn(codeset, "@");
  static const char* const kSpellings[] = {"UTF-8", "UTF8"};
  for (const char* spelling : kSpellings) {
    if (length == strlen(spelling) &&
        strncasecmp(codeset, spelling, length) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool isTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

void startTerminal() {
  // The terminal's codeset is the one its locale's name gives, whatever
  // locale files this system has or lacks, so that the Debian and the
  // static builds show the same bytes; without a UTF-8 name it is the C
  // locale's ASCII.
  if (!namesUtf8(environmentLocale()))
    return;
  utf8Locale = true;
  // Only the character type changes, and to C.UTF-8 wherever the C
  // library has it, so that names show alike under every UTF-8 name;
  // messages and numbers stay those of the C locale.
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    setlocale(LC_CTYPE, "");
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
