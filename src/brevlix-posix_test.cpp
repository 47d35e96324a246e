// End-to-end tests that POSIX systems allow: permission bits, a count
// longer than a Windows command line holds, standard input closed, and the
// memory of a long list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "test_util-posix.h"

namespace {

TEST(TitleTest, PassesOverFilesThatCannotBeOpened) {
  SKIP_UNLESS(geteuid() != 0, kRootReadsAnyFile);
  TempDir dir;
  writeFile(dir / "LOCKED.NG", guideHeader("Locked"));
  chmod((dir / "LOCKED.NG").c_str(), 0);
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(run.out, "");
  expectEnded(run, 0);
}

TEST(DriverTest, CountsPastSixteenBits) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  const long guides = 32769;
  RunResult run = runBrevlix(dir.path(), Args(guides, "G"));
  expectEnded(run, guides);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), guides);
}

// With standard input closed, the directory a search reads, the index it
// keeps and the file it opens can each be descriptor 0.
TEST(DriverTest, ListsAsUsualWithStandardInputClosed) {
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  for (const char* name : {"A.NG", "B.NG", "sub/C.NG"})
    writeFile(dir / name, guideHeader(name));
  const Args args = {"*", "*", "A", "A", "sub/C", "sub/*", "sub/C", "B"};
  const RunResult usual = runBrevlix(dir.path(), args);
  ASSERT_EQ(usual.status, 10);
  const RunResult closed = runWithInputClosed(dir.path(), args);
  EXPECT_EQ(closed.out, usual.out);
  expectEnded(closed, 10);
}

TEST(ScaleTest, ListsAHundredThousandFilesInTheMemoryOfAHundred) {
  constexpr long kFew = 100, kMany = 100000;
  // Room for the output and directory buffers, which only a long list
  // fills, and for the noise between runs; keeping as little as a few bytes
  // per file would take more.
  constexpr long kSlackKb = 512;
  SKIP_UNLESS(!underEmulator(), kEmulatorsMemory);
  SKIP_UNLESS(!underWrapper(), kWrappersMemory);
  long peakKb[2] = {};
  for (long count : {kFew, kMany}) {
    SCOPED_TRACE(count);
    TempDir dir;
    fillWithGuides(dir.path(), count);
    MeasuredRun run = runMeasured(dir.path(), {});
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), count);
    EXPECT_EQ(run.out.size(), count * guideLine("G1000000.NG", "T").size());
    expectEnded(run, count);
    peakKb[count == kMany] = run.peakKb;
  }
  RecordProperty("PeakKbFor100", std::to_string(peakKb[0]));
  RecordProperty("PeakKbFor100000", std::to_string(peakKb[1]));
  std::cout << "peak resident memory: " << peakKb[0] << " KiB for " << kFew
            << " files, " << peakKb[1] << " KiB for " << kMany << "\n";
  EXPECT_LE(peakKb[1], peakKb[0] + kSlackKb);
}

}  // namespace
