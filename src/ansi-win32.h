// Text in the ANSI code page, in which brevlix.exe takes its arguments and
// searches and opens its files.
#ifndef BREVLIX_ANSI_WIN32_H_
#define BREVLIX_ANSI_WIN32_H_

#include <cstddef>

// Puts `text`, zero-terminated, into `out`, of `size` bytes, in the ANSI
// code page, its zero included. Returns false when the code page cannot
// hold the text exactly, or `out` cannot hold it at all: the system's own
// conversion would give '?' in place of the character, a wildcard, or a
// look-alike (a fullwidth T, U+FF34, would become T), and so the name of no
// file or of another one.
bool toAnsi(const wchar_t* text, char* out, size_t size);

#endif  // BREVLIX_ANSI_WIN32_H_
