// brevlix.exe's own split of its command line: the program's path first,
// then the arguments as DOS splits them, each in the ANSI code page.
#include "command_line-win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

// What an argument is given as when the code page cannot hold it.
constexpr char kNull[] = "(null)";

std::vector<std::string> split(const wchar_t* line) {
  const CommandArguments arguments = splitCommandLine(line);
  std::vector<std::string> words;
  for (int i = 0; i < arguments.count; ++i)
    words.emplace_back(arguments.values[i] != nullptr ? arguments.values[i]
                                                      : kNull);
  return words;
}

TEST(CommandLineTest, SplitsTheProgramsPathAndItsArgumentsAsDosDoes) {
  const struct {
    const wchar_t* line;
    std::vector<std::string> expected;
  } cases[] = {
      {L"", {}},
      {L"brevlix", {"brevlix"}},
      {L"brevlix.exe  \t", {"brevlix.exe"}},
      // A quoted path may hold blanks, as the C run time reads it too.
      {L"\"C:\\My Tools\\brevlix.exe\" *.ng",
       {"C:\\My Tools\\brevlix.exe", "*.ng"}},
      {L"C:\\\"My Tools\"\\brevlix.exe\t*.ng",
       {"C:\\My Tools\\brevlix.exe", "*.ng"}},
      {L"brevlix\"*.ng\"", {"brevlix*.ng"}},
      // Where Microsoft's rule reads an escaped quote, DOS's reads a
      // separator and the end of the quotes.
      {L"brevlix \"C:\\My Guides\\\"* \"SUB\\\"Y",
       {"brevlix", "C:\\My Guides\\*", "SUB\\Y"}},
      {L"brevlix SUB\"\\\"Y \\\\\"x y\"", {"brevlix", "SUB\\Y", "\\\\x y"}},
      {L"brevlix \"a\"\" b\" \"\" \"\"\"\"", {"brevlix", "a b", "", ""}},
      {L"brevlix \"unended \\\"", {"brevlix", "unended \\"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split(c.line), c.expected)
        << "line '" << std::string(c.line, c.line + wcslen(c.line)) << "'";
}

TEST(CommandLineTest, GivesEachArgumentInTheAnsiCodePageOrNone) {
  SKIP_UNLESS(GetACP() == 1252, kNotCodePage1252);
  // An e with an acute accent, which the code page holds; a fullwidth T,
  // which the system's own conversion would make a T; a Cyrillic letter,
  // which it would make '?', a wildcard.
  EXPECT_EQ(
      split(L"brevlix caf\x00e9 \x00e9\xff34.ng \x0416.ng \"\x20ac \x0416\" x"),
      (std::vector<std::string>{"brevlix", "caf\xe9", kNull, kNull, kNull,
                                "x"}));
}

}  // namespace

extern "C" decltype(&GetACP) __imp_GetACP;

namespace {

UINT WINAPI utf8CodePage() { return CP_UTF8; }

// A system can have UTF-8 for its ANSI code page, which holds every
// character in up to 4 bytes, 3 for one of a single UTF-16 unit; a lone
// surrogate it cannot hold.
TEST(CommandLineTest, GivesEachArgumentInUtf8WhereThatIsTheAnsiCodePage) {
  const decltype(&GetACP) systemCodePage = __imp_GetACP;
  __imp_GetACP = utf8CodePage;
  const std::vector<std::string> words =
      split(L"brevlix \x20ac\x20ac\x0416 \xd83d\xde00.ng x\xd800 \xdc00");
  __imp_GetACP = systemCodePage;
  EXPECT_EQ(words, (std::vector<std::string>{
                       "brevlix", "\xe2\x82\xac\xe2\x82\xac\xd0\x96",
                       "\xf0\x9f\x98\x80.ng", kNull, kNull}));
}

TEST(CommandLineTest, TakesTheLongestLineWindowsPasses) {
  // 32,767 units: the most arguments, each of one character after its
  // blank, and the longest argument.
  constexpr size_t kLineUnits = 32767;
  std::wstring many = L"b";
  while (many.size() + 2 <= kLineUnits)
    many += L" x";
  const CommandArguments split = splitCommandLine(many.c_str());
  ASSERT_EQ(split.count, static_cast<int>(kLineUnits / 2 + 1));
  EXPECT_STREQ(split.values[1], "x");
  EXPECT_STREQ(split.values[split.count - 1], "x");

  const std::wstring longest = L"b " + std::wstring(kLineUnits - 2, L'x');
  const CommandArguments one = splitCommandLine(longest.c_str());
  ASSERT_EQ(one.count, 2);
  ASSERT_NE(one.values[1], nullptr);
  EXPECT_EQ(std::string(one.values[1]), std::string(kLineUnits - 2, 'x'));
}

}  // namespace
