#include "format.h"

#include <cstring>

namespace {

constexpr int kUnlimited = -1;
// The digits of a 32-bit or 64-bit long, and its sign.
constexpr size_t kDecimalDigits = 21;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int readNumber(const char*& p) {
  int number = 0;
  while (isDigit(*p))
    number = number * 10 + (*p++ - '0');
  return number;
}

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

void pad(DosStream& stream, size_t columns) {
  for (; columns > 0; --columns)
    streamWrite(stream, " ", 1);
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
    bool leftJustified = false;
    while (*p == '-') {
      leftJustified = true;
      ++p;
    }
    // A '*' width below zero stands for '-' and its magnitude.
    unsigned long width = 0;
    if (*p == '*') {
      int given = va_arg(args, int);
      ++p;
      width = static_cast<unsigned long>(given);
      if (given < 0) {
        leftJustified = true;
        width = 0UL - width;
      }
    } else {
      width = readNumber(p);
    }
    // A '*' precision below zero stands for none.
    int precision = kUnlimited;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = va_arg(args, int);
        ++p;
        if (precision < 0)
          precision = kUnlimited;
      } else {
        precision = readNumber(p);
      }
    }
    bool isLong = *p == 'l';
    if (isLong)
      ++p;

    char digits[kDecimalDigits];
    const char* text;
    size_t length;
    switch (*p) {
      case 's':
        text = va_arg(args, const char*);
        length = precision == kUnlimited ? strlen(text)
                                         : strnlen(text, precision);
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
        width = 0;
        break;
    }
    if (*p != '\0')
      ++p;

    size_t padding = width > length ? width - length : 0;
    if (!leftJustified)
      pad(stream, padding);
    streamWrite(stream, text, length);
    if (leftJustified)
      pad(stream, padding);
    count += length + padding;
  }
  return static_cast<int>(count);
}
