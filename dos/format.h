// The formatting of printf, for the conversions the programs use: %s, %d
// and %ld, and %%; no flags, widths or precisions.
#ifndef BREVLIX_DOS_FORMAT_H_
#define BREVLIX_DOS_FORMAT_H_

#include <cstdarg>

#include "stream.h"

// Puts the text into `stream` and returns the number of characters.
int formatTo(DosStream& stream, const char* format, va_list args);

// Formats as formatTo does, and writes the text out unless the stream is
// fully buffered. Returns the number of characters formatted, or -1 when
// writing them failed.
int streamPrint(DosStream& stream, const char* format, va_list args);

#endif  // BREVLIX_DOS_FORMAT_H_
