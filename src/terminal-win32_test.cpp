// Tests of the Windows console's writing and showing, with the console's
// WriteConsoleW replaced through its import: the pieces a line is written
// in, a write the console takes only part of, and the longest name and
// title shown; and names of an ANSI code page that is UTF-8, through a
// conversion replaced in the same way.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "terminal.h"
#include "test_util.h"

namespace {

// What the console was given, one string of UTF-16 units a call, and how
// many units fewer than given it says it wrote.
struct FakeConsole {
  std::vector<std::wstring> writes;
  DWORD shortBy = 0;
};
FakeConsole* fakeConsole = nullptr;

BOOL WINAPI fakeWriteConsole(HANDLE, const VOID* units, DWORD count,
                             LPDWORD written, LPVOID) {
  fakeConsole->writes.emplace_back(static_cast<const wchar_t*>(units), count);
  *written = count - std::min(count, fakeConsole->shortBy);
  return TRUE;
}

}  // namespace

extern "C" decltype(&WriteConsoleW) __imp_WriteConsoleW;
extern "C" decltype(&MultiByteToWideChar) __imp_MultiByteToWideChar;

namespace {

// Replaces the console's write for the life of the object.
class ConsoleReplaced {
 public:
  explicit ConsoleReplaced(FakeConsole& console) : saved_(__imp_WriteConsoleW) {
    fakeConsole = &console;
    __imp_WriteConsoleW = fakeWriteConsole;
  }
  ~ConsoleReplaced() {
    __imp_WriteConsoleW = saved_;
    fakeConsole = nullptr;
  }
  ConsoleReplaced(const ConsoleReplaced&) = delete;
  ConsoleReplaced& operator=(const ConsoleReplaced&) = delete;

 private:
  decltype(&WriteConsoleW) saved_;
};

TEST(ConsoleWriteTest, WritesPiecesThatEndBetweenCharacters) {
  // 600 bytes of UTF-8, three to a character: byte 512 is inside one.
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "\u20ac";
  FakeConsole console;
  {
    ConsoleReplaced replaced(console);
    EXPECT_EQ(writeToTerminal(stdout, text.data(), text.size()), 0);
  }
  ASSERT_EQ(console.writes.size(), 2u);
  EXPECT_EQ(console.writes[0], std::wstring(170, L'\u20ac'));
  EXPECT_EQ(console.writes[1], std::wstring(30, L'\u20ac'));
}

TEST(ConsoleWriteTest, ReportsAWriteTheConsoleTookOnlyPartOf) {
  FakeConsole console;
  console.shortBy = 1;
  errno = 0;
  int result;
  {
    ConsoleReplaced replaced(console);
    result = writeToTerminal(stdout, "line\r\n", 6);
  }
  EXPECT_EQ(result, EOF);
  EXPECT_EQ(errno, EIO);
}

// The longest name of euro signs, one byte each in code page 1252 and
// three in UTF-8, and a title of 128 line characters fill what the list
// sets aside for them, and nothing past it.
TEST(ConsoleShowTest, ShowsTheLongestNameAndTitleWithinTheirRoom) {
  SKIP_UNLESS(GetACP() == 1252, kNotCodePage1252);
  constexpr size_t kLongestName = 251;
  constexpr size_t kTitle = 128;
  constexpr char kGuard = '#';
  const std::string name(kLongestName, '\x80');
  std::string shownName(kLongestName * kShownBytesPerByte + 8, kGuard);
  ShownText nameText = showName(name.data(), name.size(), shownName.data());
  std::string euros;
  for (size_t i = 0; i < kLongestName; ++i)
    euros += "\u20ac";
  EXPECT_EQ(std::string(nameText.bytes, nameText.length), euros);
  EXPECT_EQ(nameText.columns, kLongestName);
  EXPECT_EQ(shownName.substr(kLongestName * kShownBytesPerByte), std::string(8, kGuard));

  const std::string title(kTitle, '\xc4');
  std::string shownTitle(kTitle * kShownBytesPerByte + 8, kGuard);
  ShownText titleText = showTitle(title.data(), title.size(), shownTitle.data());
  std::string lines;
  for (size_t i = 0; i < kTitle; ++i)
    lines += "\u2500";
  EXPECT_EQ(std::string(titleText.bytes, titleText.length), lines);
  EXPECT_EQ(shownTitle.substr(kTitle * kShownBytesPerByte), std::string(8, kGuard));
}

// The system's conversion, through its import, except that the ANSI code
// page is UTF-8, as a system set to it has it: the one code page whose
// names hold characters beyond the 16 bits of a UTF-16 unit.
decltype(&MultiByteToWideChar) systemToWide = nullptr;

int WINAPI utf8AsAnsi(UINT codePage, DWORD flags, LPCCH text, int length,
                      LPWSTR wide, int size) {
  return systemToWide(codePage == CP_ACP ? CP_UTF8 : codePage, flags, text,
                      length, wide, size);
}

class AnsiIsUtf8 {
 public:
  AnsiIsUtf8() {
    systemToWide = __imp_MultiByteToWideChar;
    __imp_MultiByteToWideChar = utf8AsAnsi;
  }
  ~AnsiIsUtf8() { __imp_MultiByteToWideChar = systemToWide; }
  AnsiIsUtf8(const AnsiIsUtf8&) = delete;
  AnsiIsUtf8& operator=(const AnsiIsUtf8&) = delete;
};

// A character beyond 16 bits comes as a surrogate pair, which is one code
// point: shown as that character in UTF-8, in one column, or as '?' where
// the character is a format character.
TEST(ConsoleShowTest, ShowsASurrogatePairAsItsCodePoint) {
  const struct {
    std::string name;
    std::string shown;
    size_t columns;
  } cases[] = {
      {"\xf0\x9f\x98\x80.ng", "\xf0\x9f\x98\x80.ng", 4},  // U+1F600
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80", 1},        // U+10000
      {"x\xf4\x8f\xbf\xbf", "x\xf4\x8f\xbf\xbf", 2},      // U+10FFFF
      // U+FFFF and U+D7FF, one unit each, above and below the surrogates.
      {"\xef\xbf\xbf\xed\x9f\xbf", "\xef\xbf\xbf\xed\x9f\xbf", 2},
      // The language tag U+E0001 and a musical beam, U+1D173.
      {"a\xf3\xa0\x80\x81" "b", "a?b", 3},
      {"\xf0\x9d\x85\xb3", "?", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string shown(c.name.size() * kShownBytesPerByte, '#');
    ShownText text;
    {
      AnsiIsUtf8 utf8;
      text = showName(c.name.data(), c.name.size(), shown.data());
    }
    EXPECT_EQ(std::string(text.bytes, text.length), c.shown);
    EXPECT_EQ(text.columns, c.columns);
  }
}

}  // namespace
