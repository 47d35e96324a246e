// Unicode's format characters (general category Cf): invisible characters
// that change how the text around them shows, such as the bidirectional
// overrides that turn the rest of a line round.
#ifndef BREVLIX_FORMAT_CHARACTERS_H_
#define BREVLIX_FORMAT_CHARACTERS_H_

#include <cstddef>

// An inclusive range of code points.
struct CodeRange {
  char32_t first;
  char32_t last;
};

// Every format character, as ranges in ascending order.
extern const CodeRange kFormatCharacters[];
extern const size_t kFormatCharacterRanges;

// Whether `code` is a format character.
bool isFormatCharacter(char32_t code);

#endif  // BREVLIX_FORMAT_CHARACTERS_H_
