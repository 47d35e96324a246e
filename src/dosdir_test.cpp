// Tests of splitting, joining and matching, the parts of the search that
// are the same on every platform.
#include "dosdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct Split {
  std::string drive, dir, name, ext;
  int flags;
  bool operator==(const Split&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Split& s) {
  return os << "{drive '" << s.drive << "' dir '" << s.dir << "' name '"
            << s.name << "' ext '" << s.ext << "' flags " << s.flags << "}";
}

Split split(const std::string& path, const PathLimits& limits = kHostLimits) {
  std::vector<char> drive(limits.drive), dir(limits.dir), name(limits.name),
      ext(limits.ext);
  int flags = fnsplit(path.c_str(), drive.data(), dir.data(), name.data(),
                      ext.data(), limits);
  return {drive.data(), dir.data(), name.data(), ext.data(), flags};
}

struct SplitCase {
  const char* path;
  Split expected;
};

TEST(FnsplitTest, SplitsIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      {"*.ng", {"", "", "*", ".ng", kExtension}},
      {"TOOLS", {"", "", "TOOLS", "", 0}},
      {"TOOLS.", {"", "", "TOOLS", ".", kExtension}},
      {"C:\\GUIDES\\TOOLS", {"C:", "\\GUIDES\\", "TOOLS", "", 0}},
      {"C:\\GUIDES", {"C:", "\\", "GUIDES", "", 0}},
      {"B:*", {"B:", "", "*", "", 0}},
      {"B:", {"B:", "", "", "", 0}},
      {"GUIDES\\", {"", "GUIDES\\", "", "", 0}},
      {"a/b\\c.d.ng", {"", "a/b\\", "c.d", ".ng", kExtension}},
      {"dir.x/name", {"", "dir.x/", "name", "", 0}},
      {".", {"", ".", "", "", 0}},
      {"..", {"", "..", "", "", 0}},
      {"C:sub\\..", {"C:", "sub\\..", "", "", 0}},
      {"...", {"", "", "..", ".", kExtension}},
      {".ng", {"", "", "", ".ng", kExtension}},
      // A dot and one other character are no dot directory.
      {".X", {"", "", "", ".X", kExtension}},
      {"sub\\.X", {"", "sub\\", "", ".X", kExtension}},
      {"sub\\X.", {"", "sub\\", "X", ".", kExtension}},
      {"x:y:z", {"x:", "", "y:z", "", 0}},
      {"  *.ng", {"", "", "*", ".ng", kExtension}},
      {"\t*.ng", {"", "", "\t*", ".ng", kExtension}},
      {"a b.n g", {"", "", "a b", ".n g", kExtension}},
      {"?:\\*.*", {"?:", "\\", "*", ".*", kExtension}},
      {"", {"", "", "", "", 0}},
      {"   ", {"", "", "", "", 0}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(split(c.path), c.expected) << "path '" << c.path << "'";
}

TEST(FnsplitTest, CutsPartsAtDosFigures) {
  const std::string dir75(75, 'd');
  const SplitCase cases[] = {
      {"ABCDEFGHIJ.NG", {"", "", "ABCDEFGH", ".NG", kExtension | kCut}},
      {"A.ABCDE", {"", "", "A", ".ABC", kExtension | kCut}},
      {"C:\\ABCDEFGH.NG", {"C:", "\\", "ABCDEFGH", ".NG", kExtension}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(split(c.path, kDosLimits), c.expected) << "path '" << c.path << "'";

  // 80 characters count: of "<75 d>/abc.ng" the last two are ignored. The
  // directory is never cut, as DOS cuts none. Leading spaces do not count.
  const Split expected = {"", dir75 + "/", "abc", ".", kExtension | kCut};
  EXPECT_EQ(split(dir75 + "/abc.ng", kDosLimits), expected);
  EXPECT_EQ(split("   " + dir75 + "/abc.ng", kDosLimits), expected);
  // All 80 characters as a directory.
  const std::string dir80 = std::string(77, 'd') + "\\..";
  EXPECT_EQ(split(dir80, kDosLimits), (Split{"", dir80, "", "", 0}));
}

TEST(FnsplitTest, CutsPartsAtHostFigures) {
  // Longer than a name buffer, within the characters that count.
  const std::string longName(kHostLimits.name + 1, 'n');
  EXPECT_EQ(split(longName + ".ng"),
            (Split{"", "", std::string(kHostLimits.name - 1, 'n'), ".ng",
                   kExtension | kCut}));
  EXPECT_EQ(split("x." + longName),
            (Split{"", "", "x", "." + std::string(kHostLimits.ext - 2, 'n'),
                   kExtension | kCut}));
  // Names a DOS buffer would cut stay whole here.
  EXPECT_EQ(split("clipper53.ng"), (Split{"", "", "clipper53", ".ng", kExtension}));

  // A path's worth of characters count: of "a/<d...>/bc.ng" only
  // "a/<d...>/b".
  const std::string dir =
      "a/" + std::string(kHostLimits.counted - 4, 'd') + "/";
  EXPECT_EQ(split(dir + "bc.ng"), (Split{"", dir, "b", "", kCut}));
  // Exactly as many characters as count: nothing is ignored.
  EXPECT_EQ(split(dir + "b"), (Split{"", dir, "b", "", 0}));
}

TEST(FnsplitTest, SkipsAbsentBuffersAndEmptiesGivenOnes) {
  char name[kHostLimits.name] = "stale";
  char ext[kHostLimits.ext] = "stale";
  EXPECT_EQ(fnsplit("C:\\dir\\", nullptr, nullptr, name, ext), 0);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(ext, "");
  EXPECT_EQ(fnsplit("C:\\dir\\x.ng", nullptr, nullptr, nullptr, nullptr),
            kExtension);
  // A part too long for its buffer is reported whether the buffer is given
  // or not.
  const std::string longName(kHostLimits.name, 'n');
  EXPECT_EQ(fnsplit(longName.c_str(), nullptr, nullptr, nullptr, nullptr), kCut);
}

struct MergeCase {
  const char *drive, *dir, *name, *ext;
  const char* expected;
};

TEST(FnmergeTest, JoinsTheGivenParts) {
  const MergeCase cases[] = {
      {"C:", "\\GUIDES\\", "TOOLS", ".ng", "C:\\GUIDES\\TOOLS.ng"},
      {"B:", "", "*", ".ng", "B:*.ng"},
      {"", "", "", ".ng", ".ng"},
      {"", ".", "", ".ng", ".\\.ng"},
      {"", "..", "", ".ng", "..\\.ng"},
      {"", "sub/", "x", ".ng", "sub/x.ng"},
      {"", "sub", "x", "", "sub\\x"},
      {nullptr, nullptr, "x", nullptr, "x"},
      {"C", nullptr, nullptr, nullptr, "C:"},
      {nullptr, "dir/", nullptr, ".ng", "dir/.ng"},
  };
  for (const MergeCase& c : cases) {
    char path[kHostLimits.path];
    EXPECT_TRUE(fnmerge(path, sizeof path, c.drive, c.dir, c.name, c.ext));
    EXPECT_STREQ(path, c.expected);
  }
}

TEST(FnmergeTest, RefusesAJoinThatDoesNotFit) {
  char path[9];
  EXPECT_TRUE(fnmerge(path, sizeof path, "C:", "\\", "ab", ".ng"));
  EXPECT_STREQ(path, "C:\\ab.ng");
  EXPECT_FALSE(fnmerge(path, sizeof path, "C:", "\\", "abc", ".ng"));
  EXPECT_STREQ(path, "");

  // Not even an empty path fits in no bytes: nothing is written.
  char none[1] = {'x'};
  EXPECT_FALSE(fnmerge(none, 0, nullptr, "", nullptr, nullptr));
  EXPECT_EQ(none[0], 'x');

}

TEST(FnmergeTest, JoinsEverySplitAtDosFiguresIntoItsBuffer) {
  // The longest joins 80 characters can make: a directory of all of them
  // that ends in "..", which gets a '\' and then ".ng" or a found name; a
  // name of 8 without extension, which gets ".ng"; a found name of 12
  // characters in place of a name of one.
  const std::string dots = "C:" + std::string(75, 'd') + "\\..";
  const std::string bare = "C:" + std::string(69, 'd') + "\\NAMENAME";
  const std::string one = "C:\\" + std::string(75, 'd') + "\\*";
  const struct {
    const std::string& spec;
    const char* found;
    size_t expected;
  } cases[] = {
      {dots, nullptr, 84}, {dots, "ABCDEFGH.NGX", 93},
      {bare, nullptr, 83}, {one, "ABCDEFGH.NGX", 91},
  };
  for (const auto& c : cases) {
    const Split parts = split(c.spec, kDosLimits);
    ASSERT_EQ(parts.flags & kCut, 0) << c.spec;
    const char* name = c.found != nullptr ? c.found : parts.name.c_str();
    const char* ext = c.found != nullptr ? nullptr : ".ng";
    char path[kDosLimits.path];
    EXPECT_TRUE(fnmerge(path, sizeof path, parts.drive.c_str(),
                        parts.dir.c_str(), name, ext)) << c.spec;
    EXPECT_EQ(strlen(path), c.expected) << c.spec;
  }
}

struct MatchCase {
  const char *name, *ext, *entry;
  bool matches;
};

TEST(MatchNameTest, MatchesNameAndExtensionPositionByPosition) {
  const MatchCase cases[] = {
      {"*", ".ng", "TOOLS.NG", true},
      {"*", ".ng", "tools.ng", true},
      {"*", ".NG", "Tools.nG", true},
      {"*", ".ng", "tools.ngx", false},
      {"*", ".ng", "tools", false},
      {"*", ".ng", "a.b.ng", true},
      {"a.b", ".ng", "A.B.NG", true},
      // A '?' stands for one character: a dot after it is the name's own,
      // as a dot after a '*' is not.
      {"A?.B", ".NG", "AX.B.NG", true},
      {"A?.B", ".NG", "AXY.B.NG", false},
      {"A*.B", ".NG", "AX.B.NG", false},
      {"TOOLS", ".ng", "TOOLS.NG", true},
      {"TOOLS", ".ng", "TOOLSX.NG", false},
      {"TOOLS", ".ng", "TOOL.NG", false},
      {"TOOLS", ".", "TOOLS", true},
      {"TOOLS", ".", "TOOLS.", true},
      {"TOOLS", ".", "TOOLS.NG", false},
      {"T?OLS", ".ng", "TOOLS.NG", true},
      {"TOOLS?", ".ng", "TOOLS.NG", true},
      {"TOOLS??", ".ng", "TOOLS1.NG", true},
      {"TOOL?", ".ng", "TOOLS2.NG", false},
      {"??", ".ng", "x.ng", true},
      {"?", ".ng", "xy.ng", false},
      {"T*X", ".ng", "TOOLS.NG", true},
      {"*", ".*", "anything", true},
      {"*", ".*", "a.b.c", true},
      {"*", ".?", "x", true},
      {"*", ".?", "x.ab", false},
      {"*", "", "TOOLS", true},
      {"*", "", "TOOLS.NG", false},
      {"", ".ng", "x.ng", false},
      {"", ".*", "x", false},
      // Not even an entry whose own name is empty.
      {"", ".ng", ".ng", false},
      {"", ".*", ".x", false},
      {"", "", ".", false},
      {"\xe9", ".ng", "\xe9.ng", true},
      {"\xe9", ".ng", "\xc9.ng", false},
      {"[a]", ".ng", "[a].ng", true},
      {"[a]", ".ng", "a.ng", false},
      // Both ends of the alphabet fold, and their neighbours do not.
      {"a", ".z", "A.Z", true},
      {"Z", ".A", "z.a", true},
      {"@", ".ng", "`.ng", false},
      {"[", ".ng", "{.ng", false},
      {"`", ".ng", "@.ng", false},
      {"{", ".ng", "[.ng", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchName(c.name, c.ext, c.entry), c.matches)
        << "pattern '" << c.name << "' '" << c.ext << "' entry '" << c.entry
        << "'";
  }
}

// A pattern without wildcards is looked up by its key in a directory's
// index: every entry it matches must have that key, and the entries it
// does not match should not, so that a lookup visits few of them.
TEST(KeyTest, AnEntryMatchedByANameWithoutWildcardsHasItsKey) {
  const MatchCase cases[] = {
      {"TOOLS", ".ng", "TOOLS.NG", true},
      {"TOOLS", ".ng", "tools.ng", true},
      {"tools", ".NG", "Tools.Ng", true},
      {"TOOLS", ".ng", "TOOLS", false},
      {"TOOLS", ".ng", "TOOLS.NGX", false},
      {"TOOLS", ".ng", "TOOLSNG", false},
      {"TOOLS", ".ng", "TOOLS..NG", false},
      // "TOOLS." finds the file without an extension and the one whose
      // name ends in '.'.
      {"TOOLS", ".", "TOOLS", true},
      {"TOOLS", ".", "tools.", true},
      {"TOOLS", ".", "TOOLS.NG", false},
      {"TOOLS", "", "TOOLS", true},
      {"TOOLS", "", "TOOLS.", true},
      // The last '.' begins the extension, in the pattern and the entry.
      {"a.b", ".ng", "A.B.NG", true},
      {"a.b", ".ng", "a.bng", false},
      {"a", ".b", "A.B.NG", false},
      {"A.B", ".", "a.b.", true},
      {"A.B", ".", "A.B", false},
      // Bytes past ASCII match only themselves, as do the neighbours of the
      // letters.
      {"\xe9", ".ng", "\xe9.NG", true},
      {"\xe9", ".ng", "\xc9.ng", false},
      {"@", ".ng", "`.ng", false},
      {"{", ".ng", "[.ng", false},
      {"A B", ".ng", "a b.ng", true},
      {"A B", ".ng", "AB.ng", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.name + "' '" + c.ext +
                 "' entry '" + c.entry + "'");
    ASSERT_TRUE(isLiteral(c.name, c.ext));
    EXPECT_EQ(matchName(c.name, c.ext, c.entry), c.matches);
    if (c.matches)
      EXPECT_EQ(patternKey(c.name, c.ext), entryKey(c.entry));
    else
      EXPECT_NE(patternKey(c.name, c.ext), entryKey(c.entry));
  }
}

TEST(KeyTest, OnlyANameAndExtensionWithoutWildcardsAreLiteral) {
  EXPECT_TRUE(isLiteral("TOOLS", ".NG"));
  EXPECT_TRUE(isLiteral("TOOLS", ""));
  EXPECT_TRUE(isLiteral("[a]", ".n g"));
  EXPECT_FALSE(isLiteral("T?OLS", ".NG"));
  EXPECT_FALSE(isLiteral("*", ".NG"));
  EXPECT_FALSE(isLiteral("TOOLS", ".N?"));
  EXPECT_FALSE(isLiteral("TOOLS", ".*"));
}

}  // namespace
