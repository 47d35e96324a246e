// The header of a guide file: a three-byte signature at its start and a
// title field at a fixed offset. Nothing past the title field is read.
#ifndef BREVLIX_GUIDE_HEADER_H_
#define BREVLIX_GUIDE_HEADER_H_

#include <cstddef>

inline constexpr size_t kTitleOffset = 8;
inline constexpr size_t kTitleSize = 128;
// The bytes of a file that decide whether it is a guide and what its title is.
inline constexpr size_t kHeaderSize = kTitleOffset + kTitleSize;

// Whether the first `length` bytes of a file, `header`, begin with a
// guide's signature: 'N', 'G', 0 or 'E', 'H', 0. Fewer than three bytes
// are no guide.
bool isGuide(const char* header, size_t length);

// Puts the title of a guide whose first `length` header bytes were read
// into `title` and returns its length. `length` is at most kHeaderSize.
// The bytes read from the title field replace the leading bytes of
// "<UNTITLED>"; the title ends at the first zero byte, and never past the
// bytes that are defined.
size_t titleOf(const char* header, size_t length, char (&title)[kTitleSize]);

#endif  // BREVLIX_GUIDE_HEADER_H_
