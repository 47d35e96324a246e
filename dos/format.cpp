#include "format.h"

#include <cstring>

namespace {

// The digits of a 32-bit or 64-bit long, and its sign.
constexpr size_t kDecimalDigits = 21;

// Writes `value` in decimal at the end of `digits` and returns where it
// starts. The magnitude is taken unsigned, so the least long has one too.
char* decimal(long value, char (&digits)[kDecimalDigits]) {
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                      : static_cast<unsigned long>(value);
  char* start = digits + kDecimalDigits;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0)
    *--start = '-';
  return start;
}

}  // namespace

int formatTo(DosStream& stream, const char* format, va_list args) {
  size_t count = 0;
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* run = p;
      while (*p != '\0' && *p != '%')
        ++p;
      streamWrite(stream, run, p - run);
      count += p - run;
      continue;
    }

    const char* directive = p++;
    bool isLong = *p == 'l';
    if (isLong)
      ++p;

    char digits[kDecimalDigits];
    const char* text;
    size_t length;
    switch (*p) {
      case 's':
        text = va_arg(args, const char*);
        length = strlen(text);
        break;
      case 'd':
        text = decimal(isLong ? va_arg(args, long) : va_arg(args, int), digits);
        length = digits + kDecimalDigits - text;
        break;
      case '%':
        text = p;
        length = 1;
        break;
      default:
        // No conversion of this list: the directive is shown as it stands.
        text = directive;
        length = p - directive + (*p != '\0');
        break;
    }
    if (*p != '\0')
      ++p;

    streamWrite(stream, text, length);
    count += length;
  }
  return static_cast<int>(count);
}

int streamPrint(DosStream& stream, const char* format, va_list args) {
  int count = 0;
  bool written =
      streamCall(stream, [&] { count = formatTo(stream, format, args); });
  return written ? count : -1;
}
