// The ways of showing a name or title on a terminal that every platform
// shares.
#include "terminal.h"

#include "cp437.h"
#include "format_characters.h"

namespace {

constexpr unsigned char kDelete = 0x7f;
constexpr unsigned char kFirstPrintable = 0x20;
// C1, the control characters of the code points 0x80-0x9F.
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9f;

// The unsigned parameter keeps bytes from 0x80 up out of the first test; as negative chars they
// would count as controls.
bool isControl(unsigned char c) { return c < kFirstPrintable || c == kDelete; }

}  // namespace

bool isUnshownCharacter(char32_t code) {
  return code < kFirstPrintable || code == kDelete ||
         (code >= kFirstC1 && code <= kLastC1) || isFormatCharacter(code);
}

// Each continuation byte carries six bits, and the lead byte carries the rest, with the length
// marked in its high bits. U+2500 takes the third branch and becomes 0xE2 0x94 0x80.
size_t putUtf8(char32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xc0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3f));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xe0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out[2] = static_cast<char>(0x80 | (code & 0x3f));
    return 3;
  }
  out[0] = static_cast<char>(0xf0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3f));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3f));
  out[3] = static_cast<char>(0x80 | (code & 0x3f));
  return 4;
}

// Each byte gives one byte, so `shown` needs no more room than `length`, and `columns` counts
// bytes even where several of them make one character.
ShownText showBytes(const char* text, size_t length, char* shown) {
  for (size_t i = 0; i < length; ++i)
    shown[i] = isControl(text[i]) ? kUnshown : text[i];
  return {shown, length, length};
}

ShownText showCp437AsUtf8(const char* text, size_t length, char* shown) {
  // The columns are known at once, since each byte becomes one character, while the length grows
  // with the UTF-8: "A" and byte 0x80 give two columns and three bytes.
  ShownText result{shown, 0, length};
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = text[i];
    if (isControl(c))
      shown[result.length++] = kUnshown;
    else if (c < kCp437HighStart)
      shown[result.length++] = static_cast<char>(c);
    else
      result.length += putUtf8(kCp437High[c - kCp437HighStart], shown + result.length);
  }
  return result;
}

ShownText showAscii(const char* text, size_t length, char* shown) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = text[i];
    shown[i] = isControl(c) || c >= kCp437HighStart ? kUnshown : text[i];
  }
  return {shown, length, length};
}
