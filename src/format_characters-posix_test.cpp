// The table of format characters against Python's unicodedata, for every
// code point, when Python's Unicode is the table's.
#include "format_characters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "test_util.h"

namespace {

// The Unicode version the table follows (format_characters.cpp).
constexpr char kTableVersion[] = "14.0.0";

// Prints the Unicode version, then each format character as a number.
constexpr char kListFormatCharacters[] =
    "python3 -c 'import unicodedata as u; print(u.unidata_version); "
    "[print(c) for c in range(0x110000) if u.category(chr(c)) == \"Cf\"]' "
    "2>/dev/null";

TEST(FormatCharactersTest, AreUnicodesCategoryCf) {
  std::unique_ptr<FILE, int (*)(FILE*)> python(
      popen(kListFormatCharacters, "r"), pclose);
  ASSERT_NE(python, nullptr);
  char line[64];
  std::string version;
  if (fgets(line, sizeof line, python.get()) != nullptr)
    version.assign(line, strcspn(line, "\n"));
  std::set<char32_t> expected;
  while (fgets(line, sizeof line, python.get()) != nullptr)
    expected.insert(static_cast<char32_t>(strtoul(line, nullptr, 10)));
  SKIP_UNLESS(!version.empty(), kNoPython);
  SKIP_UNLESS(version == kTableVersion, kOtherUnicodeVersion,
              ": python3 knows " + version + ", the table " + kTableVersion);
  ASSERT_FALSE(expected.empty());
  for (char32_t code = 0; code < 0x110000; ++code) {
    EXPECT_EQ(isFormatCharacter(code), expected.count(code) == 1)
        << std::hex << "U+" << static_cast<unsigned long>(code);
  }
}

}  // namespace
