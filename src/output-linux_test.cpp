// End-to-end tests of the list's way out that Linux can watch: runs held
// or traced while they write, and a failure injected into a close.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The first write of the list that fails ends the run: no file is opened
// after it, neither in the rest of the directory nor for the
// specifications that follow, and the summary counts the guides read.
TEST(FailingOutputTest, OpensNoFileAfterTheFirstFailedWriteOfTheList) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  // Lines of 18 bytes: the first block of 64 KiB fails before the end.
  constexpr long kGuides = 5000;
  TempDir dir;
  fillWithGuides(dir.path(), kGuides);
  std::filesystem::create_directory(dir / "SUB");
  writeFile(dir / "SUB/LATER.NG", guideHeader("later"));
  const struct {
    const char* what;
    FailingOutput output;
    const char* reason;
  } cases[] = {
      {"full", FailingOutput::kFullDisk, "No space left on device"},
      {"closed", FailingOutput::kClosed, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TracedRun run = runTracedIntoFailingOutput(dir.path(), {"*", "SUB/*"}, c.output);
    EXPECT_TRUE(run.trace.outputFailed);
    EXPECT_EQ(run.trace.opensAfterFailure, 0);
    EXPECT_EQ(run.status, 255);
    const std::string head =
        kBanner + std::string("brevlix: cannot write the list: ") + c.reason + "\n";
    ASSERT_EQ(run.err.substr(0, head.size()), head);
    const long read = std::strtol(run.err.c_str() + head.size() + 1, nullptr, 10);
    EXPECT_GT(read, 0);
    EXPECT_LT(read, kGuides);
    EXPECT_EQ(run.err, head + summary(read));
  }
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
