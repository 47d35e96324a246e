// How the list reaches the standard output: what a terminal is shown of a
// name or title, and how a line is written. Redirected, the list keeps every
// byte as read. On a terminal no name or title may act on the terminal, and
// a title, text in DOS's code page 437, should read as DOS showed it.
#ifndef BREVLIX_TERMINAL_H_
#define BREVLIX_TERMINAL_H_

#include <cstddef>
#include <cstdio>

// The end of a line of the list, written as bytes: on DOS and Windows it is
// their text files' CR LF.
#if defined(BREVLIX_DOS) || defined(_WIN32)
inline constexpr char kLineEnd[] = "\r\n";
#else
inline constexpr char kLineEnd[] = "\n";
#endif

// Whether `stream` goes to a terminal (a console window on Windows).
bool isTerminal(FILE* stream);

// Learns what the terminal can show: on POSIX systems, its locale. Called
// once, and only when the list goes to a terminal.
void startTerminal();

// Makes `stream` take every byte as it is given, where the C runtime would
// write each "\n" as CR LF: the list's own line ends are kLineEnd, and a
// line feed inside a title is a byte of the title.
void setBinaryMode(FILE* stream);

// Writes `length` bytes of text shown for a terminal (showName, showTitle,
// kLineEnd) to `stream`, a terminal, so that they show at once. Returns 0,
// or EOF with errno saying why when the write fails.
int writeToTerminal(FILE* stream, const char* text, size_t length);

// Each byte of a name or title is shown as at most this many bytes: a code
// page 437 character in UTF-8.
constexpr size_t kShownBytesPerByte = 3;

// A name or title as the list shows it: `length` bytes at `bytes`, taking
// `columns` columns.
struct ShownText {
  const char* bytes;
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

// Whether a terminal is shown `code` as '?': a control character (C0, DEL
// and C1) or a format character (isFormatCharacter).
bool isUnshownCharacter(char32_t code);

// Writes `code`, a Unicode scalar value, in UTF-8 at `out`. Returns the
// bytes written, 1 to 4.
size_t putUtf8(char32_t code, char* out);

// The character shown in place of what a terminal may not be shown.
inline constexpr char kUnshown = '?';

#endif  // BREVLIX_TERMINAL_H_
