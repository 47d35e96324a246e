// Splitting a DOS command tail into arguments, and finding the program's
// path in an environment block.
#include "args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

Words split(std::string tail, size_t capacity = 64) {
  std::vector<char*> arguments(capacity);
  size_t count = splitCommandTail(tail.data(), arguments.data(), capacity);
  return Words(arguments.begin(), arguments.begin() + count);
}

// The same split of a command line in wide characters, as brevlix.exe makes
// it, with each character of the ASCII `tail` widened and each argument
// narrowed again.
Words splitWide(const std::string& tail) {
  std::wstring wide(tail.begin(), tail.end());
  std::vector<wchar_t*> arguments(wide.size() / 2 + 1);
  size_t count =
      splitCommandTail(wide.data(), arguments.data(), arguments.size());
  Words words;
  for (size_t i = 0; i < count; ++i) {
    const std::wstring argument = arguments[i];
    words.emplace_back(argument.begin(), argument.end());
  }
  return words;
}

TEST(CommandTailTest, SplitsAtSpacesAndTabsAndJoinsWhatQuotesEnclose) {
  struct Case {
    const char* tail;
    Words expected;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {" *.ng", {"*.ng"}},
      {" TOOLS  C:\\GUIDES\\*\t*.* ", {"TOOLS", "C:\\GUIDES\\*", "*.*"}},
      {" \"MY DIR\\*.NG\" X", {"MY DIR\\*.NG", "X"}},
      {" a\"b c\"d e", {"ab cd", "e"}},
      {" \"\" x", {"", "x"}},
      {" x \"\"", {"x", ""}},
      {" \"unended quote, tab\tand all", {"unended quote, tab\tand all"}},
      {" \"a\"\"b\"", {"ab"}},
      {" \"a\"\" b\"", {"a b"}},
      {" \"\"\"\" \"\"\"", {"", ""}},
      {" ?:*.? -/\\", {"?:*.?", "-/\\"}},
      // A backslash is a path's separator, before a quote too: no escape.
      {R"( "SUB\"Y)", {R"(SUB\Y)"}},
      {R"( "C:\My Guides\"* X)", {R"(C:\My Guides\*)", "X"}},
      {R"( SUB"\"Y "GUIDES\")", {R"(SUB\Y)", R"(GUIDES\)"}},
      {R"( "A\\" B\\)", {R"(A\\)", R"(B\\)"}},
      {R"( \"A B\")", {R"(\A B\)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.tail), c.expected) << "tail '" << c.tail << "'";
    EXPECT_EQ(splitWide(c.tail), c.expected) << "wide tail '" << c.tail << "'";
  }
}

TEST(CommandTailTest, KeepsToItsCapacity) {
  EXPECT_EQ(split(" a b c d", 2), (Words{"a", "b"}));
  // The longest tail, 127 characters, has at most 64 arguments.
  std::string tail;
  for (int i = 0; i < 63; ++i)
    tail += " x";
  tail += "y";
  ASSERT_EQ(tail.size(), 127u);
  EXPECT_EQ(split(tail).size(), 63u);
  EXPECT_EQ(split(tail).back(), "xy");
  const Words most = split(std::string(1, 'x') + tail);
  EXPECT_EQ(most.size(), 64u);
  EXPECT_EQ(most.back(), "xy");
}

// The tail as the program gets it from the PSP's count and bytes.
std::string copied(const std::string& psp, size_t length) {
  std::string tail = psp;
  tail.resize(kCommandTailSize, 'Z');  // the rest of the PSP's field
  std::string out(kCommandTailSize + 1, '*');
  copyCommandTail(tail.data(), length, out.data());
  return out.c_str();
}

TEST(CommandTailTest, CopiesUpToTheCountOrTheFirstCr) {
  // The longest tail fills the field: no CR follows it.
  const std::string longest = " " + std::string(kCommandTailSize - 2, 'x') + "y";
  ASSERT_EQ(longest.size(), kCommandTailSize);
  struct Case {
    const char* what;
    std::string psp;
    size_t length;
    std::string expected;
  } cases[] = {
      {"empty", "\r", 0, ""},
      {"ended by its CR", " *.NG\r", 5, " *.NG"},
      {"the longest, without a CR", longest, kCommandTailSize, longest},
      {"the longest with its count past the field", longest, 255, longest},
      {"a CR before the count's end", " A.NG\rB.NG\r", 10, " A.NG"},
      {"a CR first", "\r TOOLS", 7, ""},
      {"a count short of the CR", " TOOLS\r", 3, " TO"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copied(c.psp, c.length), c.expected) << c.what;

  // The last argument of the longest tail keeps its last character.
  std::string tail = copied(longest, kCommandTailSize);
  Words words = split(tail);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words.back().size(), kCommandTailSize - 1);
  EXPECT_EQ(words.back().back(), 'y');
}

std::string path(const std::string& block, size_t size = 81) {
  auto byteAt = [&block](size_t offset) -> unsigned char {
    // Past the block is memory that holds anything: here, no zero at all.
    return offset < block.size() ? block[offset] : 'Z';
  };
  std::string found(size, '\0');
  if (!programPath(byteAt, found.data(), size))
    return "(none)";
  return found.c_str();
}

TEST(ProgramPathTest, FollowsTheVariablesAndTheirCount) {
  using namespace std::string_literals;
  EXPECT_EQ(path("COMSPEC=Z:\\COMMAND.COM\0PATH=Z:\\\0\0\1\0C:\\BREVLIX.COM\0"s),
            "C:\\BREVLIX.COM");
  EXPECT_EQ(path("\0\1\0C:\\B.COM\0"s), "C:\\B.COM");
  // DOS 2 writes no count and no path after the variables.
  EXPECT_EQ(path("A=1\0\0\0\0"s), "(none)");
  EXPECT_EQ(path("A=1\0\0\1\0\0"s), "(none)");
  // Too long for its buffer, or with no end within the block's limit.
  EXPECT_EQ(path("\0\1\0C:\\BREVLIX.COM\0"s, 14), "(none)");
  EXPECT_EQ(path("\0\1\0C:\\BREVLIX.COM\0"s, 15), "C:\\BREVLIX.COM");
  EXPECT_EQ(path("A=1"), "(none)");
  EXPECT_EQ(path("A=1\0\0\1\0C:\\B"s), "(none)");
}

}  // namespace
