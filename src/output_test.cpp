// End-to-end tests of where the list and the reports go, on every
// platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "test_util.h"

namespace {

TEST(OutputTest, KeepsTheListBetweenBannerAndSummaryInOneStream) {
  TempDir dir;
  for (int i = 0; i < 500; ++i)
    writeFile(dir / ("G" + std::to_string(i) + ".NG"), guideHeader("T"));
  RunResult run = runMerged(dir.path(), {});
  ASSERT_EQ(run.out.compare(0, strlen(kBanner), kBanner), 0);
  const std::string tail = summary(500);
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '>'), 500);
}

}  // namespace
