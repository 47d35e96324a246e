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

// `line` as a redirected list holds it here, ended by CR LF.
std::string withCrLf(const std::string& line) {
  return line.substr(0, line.size() - 1) + "\r\n";
}

TEST(WindowsOutputTest, AddsOnlyTheLineEndsToARedirectedList) {
  TempDir dir;
  TempDir out;
  writeFile(dir / "G.NG", guideHeader("A\nB\rC\x1a" "D"));
  writeFile(dir / "X.NG", "no guide");
  RunResult run = runIntoFile(dir.path(), {"G", "X"}, out / "list");
  EXPECT_EQ(readBytes(out / "list"),
            withCrLf(guideLine("G.NG", "A\nB\rC\x1a" "D")) +
                withCrLf(notGuideLine("X.NG")));
  expectEnded(run, 1);
}

}  // namespace
