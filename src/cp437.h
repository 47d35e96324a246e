// Code page 437, DOS's own character set, in which guide titles are written.
#ifndef BREVLIX_CP437_H_
#define BREVLIX_CP437_H_

#include <cstddef>

// Its lower half is ASCII.
constexpr unsigned kCp437HighStart = 0x80;
constexpr size_t kCp437HighSize = 128;

// The Unicode code point of each byte from kCp437HighStart up.
extern const char16_t kCp437High[kCp437HighSize];

#endif  // BREVLIX_CP437_H_
