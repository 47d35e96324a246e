// Where POSIX systems part from DOS in what a specification finds: ".."
// is resolved by the kernel, component by component, and names are bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct SpecCase {
  const char* spec;
  std::string list;
};

TEST(PosixPathTest, DotDotGoesThroughWhatExistsOnly) {
  TempDir dir;
  writeFile(dir / "B.NG", guideHeader("b"));
  mkdir((dir / "SUB").c_str(), 0755);
  const std::string b = "B.NG         -> b\n";
  const SpecCase cases[] = {
      {"NOSUCH\\..\\*", ""},
      {"NOSUCH/../*", ""},
      {"B.NG\\..\\*", ""},
      {"SUB\\..\\*", b},
      {"SUB/../B", b},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(c.spec);
    RunResult run = runBrevlix(dir.path(), {c.spec});
    EXPECT_EQ(run.out, c.list);
    EXPECT_EQ(run.err, kBanner + summary(c.list.empty() ? 0 : 1));
  }
}

TEST(PosixNameTest, QuestionMarksMatchBytesAndCaseFoldsInAsciiOnly) {
  TempDir dir;
  writeFile(dir / "\u00c4rger.ng", guideHeader("t"));  // Ä is two bytes
  const std::string line = "\u00c4rger.ng    -> t\n";  // 9 bytes, padded
  const SpecCase cases[] = {
      {"?rger", ""},
      {"??rger", line},
      {"\u00c4RGER", line},
      {"\u00e4rger", ""},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(runBrevlix(dir.path(), {c.spec}).out, c.list);
  }
}

}  // namespace
