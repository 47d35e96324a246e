// Tests of the directory search on Windows: its own wildcards and its ANSI
// code page.
#include "dosdir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

// Creates `name`, given in the system's own characters, in `dir`.
void writeWideFile(const TempDir& dir, const std::wstring& name) {
  std::filesystem::path path = std::filesystem::path(dir.path()) / name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(FindTest, MatchesByDosRulesNotByWindowsWildcards) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "TOOLS1.NG", "lower.ng", "TOOLS",
                           "abcdefgh.ngx", "clipper53-reference.ng"})
    writeFile(dir / name, "x");
  const Names guides = {"TOOLS.NG", "TOOLS1.NG", "clipper53-reference.ng",
                        "lower.ng"};
  // Windows's own wildcards, as Windows or wine apply them, differ in each
  // of these: "*.ng" can find abcdefgh.ngx through its short name
  // ABCDEF~1.NG, what follows a '*' is matched, and under wine '?' does not
  // match the end of a name and "*." finds every name.
  EXPECT_EQ(search(dir / "*.ng"), guides);
  EXPECT_EQ(search(dir / "*X.ng"), guides);
  EXPECT_EQ(search(dir / "TOOLS?.ng"), (Names{"TOOLS.NG", "TOOLS1.NG"}));
  EXPECT_EQ(search(dir / "*."), Names{"TOOLS"});
  EXPECT_EQ(search(dir / "tools.ng"), Names{"TOOLS.NG"});
  EXPECT_EQ(search(dir / "LOWER.NG"), Names{"lower.ng"});
}

// A name without wildcards goes to the system, which looks it up in any
// case and by short names too; the DOS rules decide what it found.
TEST(FindTest, LooksANameWithoutWildcardsUp) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "A.B.NG", "NOEXT", "abcdefghij.ng"})
    writeFile(dir / name, "x");
  EXPECT_EQ(search(dir / "tools.ng"), Names{"TOOLS.NG"});
  EXPECT_EQ(search(dir / "a.b.ng"), Names{"A.B.NG"});
  EXPECT_EQ(search(dir / "noext."), Names{"NOEXT"});
  EXPECT_EQ(search(dir / "missing.ng"), Names{});
  // By its short name the system finds abcdefghij.ng, which that name
  // does not match by the DOS rules.
  wchar_t alias[MAX_PATH];
  const std::wstring path =
      (std::filesystem::path(dir.path()) / "abcdefghij.ng").wstring();
  const DWORD length = GetShortPathNameW(path.c_str(), alias, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring shortName =
      std::filesystem::path(alias).filename().wstring();
  if (shortName != L"abcdefghij.ng") {
    EXPECT_EQ(search(dir / std::filesystem::path(shortName).string()),
              Names{});
  }
}

TEST(FindTest, PassesOverNamesTheCodePageCannotHold) {
  SKIP_UNLESS(GetACP() == 1252, kNotCodePage1252);
  TempDir dir;
  writeFile(dir / "T.NG", "x");
  // An e with an acute accent, which the code page holds; a fullwidth T,
  // which the system's own conversion would turn into the T of T.NG; and a
  // Cyrillic letter, which it would turn into '?'.
  for (const wchar_t* name : {L"\x00e9.NG", L"\xff34.NG", L"\x0416.NG"})
    writeWideFile(dir, name);
  EXPECT_EQ(search(dir / "*.ng"), (Names{"T.NG", "\xe9.NG"}));
}

}  // namespace
