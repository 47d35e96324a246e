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

  // 80 characters count: of "<75 d>/abc.ng" the last two are ignored, and
  // the directory is cut to 65 characters. Leading spaces do not count.
  const Split expected = {"", std::string(65, 'd'), "abc", ".",
                          kExtension | kCut};
  EXPECT_EQ(split(dir75 + "/abc.ng", kDosLimits), expected);
  EXPECT_EQ(split("   " + dir75 + "/abc.ng", kDosLimits), expected);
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

  // At DOS's figures a directory cut to 65 characters loses its final '\',
  // which the join adds back: 80 characters, one more than 80 bytes hold.
  const Split parts =
      split("C:\\" + std::string(64, 'd') + "\\NAMENAME.EXT", kDosLimits);
  ASSERT_EQ(parts.dir, "\\" + std::string(64, 'd'));
  char dos[kDosLimits.path + 1];
  EXPECT_FALSE(fnmerge(dos, kDosLimits.path, parts.drive.c_str(),
                       parts.dir.c_str(), parts.name.c_str(), parts.ext.c_str()));
  EXPECT_TRUE(fnmerge(dos, sizeof dos, parts.drive.c_str(), parts.dir.c_str(),
                      parts.name.c_str(), parts.ext.c_str()));
  EXPECT_EQ(strlen(dos), 80u);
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

}  // namespace
