// Where Windows parts from POSIX systems in what a specification finds:
// ".." is resolved on the path's text, as DOS resolves it.
#include <gtest/gtest.h>

#include <string>

#include "test_util.h"

namespace {

TEST(WindowsPathTest, DotDotIsResolvedOnTheText) {
  TempDir dir;
  writeFile(dir / "B.NG", guideHeader("b"));
  for (const char* spec : {"NOSUCH\\..\\*", "B.NG\\..\\*"}) {
    SCOPED_TRACE(spec);
    RunResult run = runBrevlix(dir.path(), {spec});
    EXPECT_EQ(run.out, guideLine("B.NG", "b"));
  }
}

}  // namespace
