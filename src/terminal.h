// What the list shows on a terminal. Redirected, the list keeps every byte
// as read. On a terminal no name or title may act on the terminal, and a
// title, text in DOS's code page 437, should read as DOS showed it.
#ifndef BREVLIX_TERMINAL_H_
#define BREVLIX_TERMINAL_H_

#include <cstddef>
#include <cstdio>

// Whether `stream` goes to a terminal (a console window on Windows).
bool isTerminal(FILE* stream);

// Learns what the terminal can show: on POSIX systems, its locale. Called
// once, and only when the list goes to a terminal.
void startTerminal();

// Each byte of a name or title is shown as at most this many bytes: a code
// page 437 character in UTF-8.
constexpr size_t kShownBytesPerByte = 3;

// A name or title as the terminal shows it: `length` bytes, taking
// `columns` columns.
struct ShownText {
  size_t length;
  size_t columns;
};

// Write to `shown`, which has room for kShownBytesPerByte bytes for each of
// the `length` bytes given, the text a terminal is shown for a file's name,
// as the file system holds it, and for a guide's title.
ShownText showName(const char* name, size_t length, char* shown);
ShownText showTitle(const char* title, size_t length, char* shown);

// The platforms' ways of showing text, the same everywhere.

// Every byte as it is, with each control byte (0x00-0x1F, 0x7F) as '?'.
ShownText showBytes(const char* text, size_t length, char* shown);
// Code page 437 text in UTF-8, with each control byte as '?'.
ShownText showCp437AsUtf8(const char* text, size_t length, char* shown);
// ASCII text, with each control byte and each byte beyond ASCII as '?'.
ShownText showAscii(const char* text, size_t length, char* shown);

#endif  // BREVLIX_TERMINAL_H_
