/*
 * Checks the text a terminal is shown, from single table entries up to whole titles. Strings go
 * through one of the show functions by way of show(), while putUtf8 and isUnshownCharacter are
 * called directly on code points at the edges of their ranges. The tests share no state, so their
 * order does not matter.
 */
#include "terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437.h"

namespace {

using Show = ShownText (*)(const char*, size_t, char*);

struct Shown {
  std::string text;
  size_t columns;
};

// The text is read from the start of `out`, not through the returned pointer, so `how` must write
// there.
Shown show(Show how, const std::string& text) {
  std::string out(text.size() * kShownBytesPerByte, '\0');
  ShownText shown = how(text.data(), text.size(), out.data());
  out.resize(shown.length);
  return {out, shown.columns};
}

TEST(Cp437Test, MapsTheUpperHalfAsTheStandardTableDoes) {
  const struct {
    unsigned char byte;
    char16_t code;
  } points[] = {
      {0x80, 0x00C7},  // Ç
      {0x81, 0x00FC},  // ü
      {0x9A, 0x00DC},  // Ü
      {0x9E, 0x20A7},  // ₧
      {0xB0, 0x2591},  // ░
      {0xC4, 0x2500},  // ─
      {0xDB, 0x2588},  // █
      {0xE1, 0x00DF},  // ß
      {0xE3, 0x03C0},  // π
      {0xFE, 0x25A0},  // ■
      {0xFF, 0x00A0},  // no-break space
  };
  for (const auto& point : points) {
    SCOPED_TRACE(point.byte);
    EXPECT_EQ(kCp437High[point.byte - kCp437HighStart], point.code);
  }
}

TEST(ShowTextTest, ShowsCodePage437TitlesInUtf8) {
  // The literals are split because a hex escape takes every hex digit after it: "\x81ber" would
  // draw b and e into the number.
  EXPECT_EQ(show(showCp437AsUtf8, "\x9a" "bersicht \x81" "ber Funktionen \xc4 Clipper").text,
            "Übersicht über Funktionen ─ Clipper");
  // One, two and three bytes of UTF-8; the last byte of the table.
  EXPECT_EQ(show(showCp437AsUtf8, "A\x80\xc4\xff").text, "AÇ─\u00a0");
  // The length is given because a plain literal would end at the zero byte.
  Shown controls = show(showCp437AsUtf8, std::string("\x1b[2J\0\x7f\x1f", 7));
  EXPECT_EQ(controls.text, "?[2J???");
  EXPECT_EQ(controls.columns, 7u);
}

TEST(Utf8Test, WritesEachCodePointInTheFewestBytes) {
  // The codes stand on both sides of each change of length: 0x7f and 0x80, 0x7ff and 0x800, 0xffff
  // and 0x10000.
  const struct {
    char32_t code;
    std::string bytes;
  } cases[] = {
      {0x7f, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7ff, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10ffff, "\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.code));
    char out[4];
    const size_t length = putUtf8(c.code, out);
    EXPECT_EQ(std::string(out, length), c.bytes);
  }
}

TEST(UnshownTest, HidesControlAndFormatCharactersAndNoNeighbour) {
  const struct {
    char32_t code;
    bool unshown;
  } cases[] = {
      {0x00, true},   {0x1f, true},   {0x20, false},  {0x7e, false},
      {0x7f, true},   {0x80, true},   {0x9f, true},   {0xa0, false},
      {0xad, true},   {0x200e, true}, {0x2010, false}, {0xfeff, true},
      {0x10000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.code));
    EXPECT_EQ(isUnshownCharacter(c.code), c.unshown);
  }
}

TEST(ShowTextTest, ShowsOnlyPrintableAsciiElsewhere) {
  const std::string text = std::string("a\x1b\x7f\0", 4) + "\x80\x9b\xc4\xff~ ";
  // Three control bytes and four beyond ASCII make seven '?'; showBytes replaces only the three.
  EXPECT_EQ(show(showAscii, text).text, "a???????~ ");
  Shown bytes = show(showBytes, text);
  EXPECT_EQ(bytes.text, "a???\x80\x9b\xc4\xff~ ");
  EXPECT_EQ(bytes.columns, text.size());
}

}  // namespace
