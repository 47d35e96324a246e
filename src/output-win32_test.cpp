// brevlix.exe's redirected list: the bytes as read, CR LF after each line.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "test_util.h"

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(WindowsOutputTest, AddsOnlyTheLineEndsToARedirectedList) {
  TempDir dir;
  TempDir out;
  writeFile(dir / "G.NG", guideHeader("A\nB\rC\x1a" "D"));
  writeFile(dir / "X.NG", "no guide");
  RunOptions toFile;
  toFile.outputPath = out / "list";
  RunResult run = runBrevlix(dir.path(), {"G", "X"}, toFile);
  EXPECT_EQ(readBytes(out / "list"),
            "G.NG         -> A\nB\rC\x1a" "D\r\n"
            "X.NG is not a Norton Guides file!\r\n");
  EXPECT_EQ(run.err, kBanner + summary(1));
  EXPECT_EQ(run.status, 1);
}

}  // namespace
