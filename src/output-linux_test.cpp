// End-to-end tests of the list's way out that Linux can watch: runs held
// or traced while they write, and a failure injected into a close.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "test_util-linux.h"

namespace {

TEST(OutputTest, ShowsEachLineOnATerminalAsItIsFound) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  TempDir dir;
  const std::vector<std::string> names = {"A.NG", "B.NG", "C.NG", "D.NG"};
  for (const std::string& name : names)
    writeFile(dir / name, guideHeader("T"));
  const size_t line = guideLine("A.NG", "T").size();
  // Held as it is about to open its third file, the run has shown two.
  const size_t twoLines = strlen(kBanner) + 2 * line;
  TerminalRun run = runHeldOnTerminal(dir.path(), {}, {names, 3}, twoLines);
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.shownWhenHeld, run.shown.substr(0, twoLines));
  EXPECT_EQ(run.shown.size(), strlen(kBanner) + 4 * line + summary(4).size());
}

TEST(OutputTest, WritesARedirectedListInLargeBlocks) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  TempDir dir;
  // Lines of 18 bytes: more than one block.
  constexpr int kGuides = 5000;
  for (int i = 0; i < kGuides; ++i)
    writeFile(dir / ("G" + std::to_string(10000 + i) + ".NG"), guideHeader("T"));
  CountedRun run = runCountingWrites(dir.path(), {});
  expectEnded(run, kGuides);
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kGuides);
  // The list goes out in blocks of 64 KiB, the last one part full.
  constexpr size_t kBlock = 64 * 1024;
  EXPECT_LE(run.outputWrites, static_cast<long>(run.out.size() / kBlock + 1));
}

TEST(FailingOutputTest, EndsBySigpipeWhenThePipeClosesEarly) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canHoldInWrite(), kCannotHoldInWrite);
  TempDir dir;
  fillWithGuides(dir.path(), 3000);
  HeldRun run = runClosedAfterFirstLine(dir.path(), {});
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, kBanner);
  EXPECT_EQ(run.out, guideLine(run.out.substr(0, strlen("G1000000.NG")), "T"));
}

TEST(FailingOutputTest, ReportsAWriteThatFailsOnlyAtTheClose) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canRunStrace(), kNoStrace);
  TempDir dir;
  TempDir logs;
  writeFile(dir / "G.NG", guideHeader("G"));
  // Which of the run's close calls closes its standard output: the runs
  // are alike up to it.
  runUnderStrace(dir.path(), {}, "trace=close", logs / "closes");
  std::ifstream log(logs / "closes");
  int call = 0, stdoutCall = 0;
  for (std::string line; std::getline(log, line) && stdoutCall == 0;) {
    ++call;
    if (line.rfind("close(1)", 0) == 0)
      stdoutCall = call;
  }
  ASSERT_GT(stdoutCall, 0) << "standard output was never closed";

  RunResult run = runUnderStrace(
      dir.path(), {}, "inject=close:error=EIO:when=" + std::to_string(stdoutCall));
  EXPECT_EQ(run.out, guideLine("G.NG", "G"));
  EXPECT_EQ(run.err, kBanner +
                         std::string("brevlix: cannot write the list: "
                                     "Input/output error\n") +
                         summary(1));
  EXPECT_EQ(run.status, 255);
}

}  // namespace
