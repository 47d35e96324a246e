// The formatting of printf, for the conversions the tool uses: %s and %d,
// with the flag '-', a width and a precision, each a number or '*', and
// the length modifier 'l' for %d; and %%. The precision of a %s is the
// most bytes it shows, which need end in no zero byte.
#ifndef BREVLIX_DOS_FORMAT_H_
#define BREVLIX_DOS_FORMAT_H_

#include <cstdarg>

#include "stream.h"

// Puts the text into `stream` and returns the number of characters.
int formatTo(DosStream& stream, const char* format, va_list args);

#endif  // BREVLIX_DOS_FORMAT_H_
