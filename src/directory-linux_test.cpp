// End-to-end tests of a directory that cannot be read to its end, with the
// failure injected into the run's system calls (strace, Linux): the reason
// given is the system's, it comes after the lines already found even where
// both streams meet, and it names the directory as typed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "test_util-linux.h"

namespace {

struct DirectoryFaultCase {
  const char* what;
  Args args;
  std::string cwd;    // where the run starts, in the test's directory
  int failingRead;    // the read of the listing that fails
  std::string shown;  // the directory as the report names it
};

TEST(FailingDirectoryTest, ReportsADirectoryThatCannotBeReadToItsEnd) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canRunStrace(), kNoStrace);
  TempDir dir;
  // Enough entries to take several reads of the listing.
  constexpr long kGuides = 3000;
  mkdir((dir / "sub").c_str(), 0755);
  fillWithGuides(dir / "sub", kGuides);
  writeFile(dir / "OTHER.NG", guideHeader("other"));
  const std::string other = guideLine("OTHER.NG", "other");
  const DirectoryFaultCase cases[] = {
      {"the first read", {"sub/*", "OTHER"}, "", 1, "sub/"},
      {"a later read", {"sub/*", "OTHER"}, "", 2, "sub/"},
      {"drive and backslash as typed", {"C:sub\\*", "OTHER"}, "", 2,
       "C:sub\\"},
      {"the current directory", {}, "sub", 2, "."},
  };
  for (const DirectoryFaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = runUnderStrace(dir / c.cwd, c.args,
                                   "inject=getdents64:error=EIO:when=" +
                                       std::to_string(c.failingRead));
    const bool otherListed = !c.args.empty();
    // The list as far as the listing went, then the other specification's.
    std::string found = run.out;
    if (otherListed) {
      ASSERT_GE(found.size(), other.size());
      EXPECT_EQ(found.substr(found.size() - other.size()), other);
      found.resize(found.size() - other.size());
    }
    const long lines = std::count(found.begin(), found.end(), '\n');
    if (c.failingRead == 1)
      EXPECT_EQ(lines, 0);
    else
      EXPECT_TRUE(lines > 0 && lines < kGuides) << lines;
    EXPECT_EQ(found.size(), lines * guideLine("G1000000.NG", "T").size());
    EXPECT_EQ(run.err, std::string(kBanner) + "brevlix: cannot read " + c.shown +
                           ": Input/output error\n" +
                           summary(lines + otherListed));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.signal, 0);
  }
}

struct RepeatedFaultCase {
  const char* what;
  Args args;
  std::string cwd;  // where the run starts, in the test's directory
  int reports;      // of the directory that cannot be read
};

// A directory that fails part way every time it is read is reported by
// every search of it: what a search read of it before it failed is no
// complete directory to search again. A specification without a name
// reads no directory, so that nothing is reported for it.
TEST(FailingDirectoryTest, ReportsTheFailureToEachSearchThatNeedsTheDirectory) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canRunStrace(), kNoStrace);
  TempDir dir;
  constexpr long kGuides = 3000;
  mkdir((dir / "sub").c_str(), 0755);
  fillWithGuides(dir / "sub", kGuides);
  const RepeatedFaultCase cases[] = {
      {"a pattern named twice", {"sub/*", "sub/*"}, "", 2},
      {"a name named twice", {"sub/NONE", "sub/NONE"}, "", 2},
      {"a name after a pattern", {"sub/*", "sub/G1000000"}, "", 2},
      {"a pattern after a name", {"sub/NONE", "sub/*", "sub/*.*"}, "", 3},
      {"no name", {"sub\\", "sub/", "sub/.ng"}, "", 0},
      {"a drive alone", {"C:", "C:."}, "sub", 0},
      {"no name, then a pattern", {"sub/", "sub/*"}, "", 1},
  };
  for (const RepeatedFaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = runUnderStrace(dir / c.cwd, c.args,
                                   "inject=getdents64:error=EIO:when=2+");
    const long lines = std::count(run.out.begin(), run.out.end(), '\n');
    std::string reports;
    for (int i = 0; i < c.reports; ++i)
      reports += "brevlix: cannot read sub/: Input/output error\n";
    EXPECT_EQ(run.err, kBanner + reports + summary(lines));
    EXPECT_EQ(run.status, c.reports > 0 ? 255 : 0);
    EXPECT_EQ(run.signal, 0);
  }
}

struct UnreadCase {
  const char* what;
  std::string spec;
  std::string cwd;  // in the test's directory
  int error;
  const char* errorName;  // as strace names it
  std::string shown;      // the directory as the report names it
};

// glibc's readdir takes ENOENT for the end of a directory that was removed,
// so that reason is not among these.

TEST(UnreadDirectoryTest, GivesTheReasonAfterTheLinesFoundAndTheDirectoryAsTyped) {
  // Under an emulator brevlix has another C library than the tests, which
  // words its reasons otherwise.
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canRunStrace(), kNoStrace);
  TempDir dir;
  // Enough entries for several reads of the listing.
  constexpr long kGuides = 3000;
  mkdir((dir / "sub").c_str(), 0755);
  fillWithGuides(dir / "sub", kGuides);
  const UnreadCase cases[] = {
      {"a drive alone", "C:*", "sub", ENOMEM, "ENOMEM", "C:"},
      {"a drive and a directory", "c:sub\\*", "", EINVAL, "EINVAL", "c:sub\\"},
      {"no drive", "*", "sub", EACCES, "EACCES", "."},
      {"a reason of the file system's", "sub/*", "", EPERM, "EPERM", "sub/"},
  };
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult run = runMergedUnderStrace(
        dir / c.cwd, {c.spec},
        std::string("inject=getdents64:error=") + c.errorName + ":when=2");
    // The first read's lines, then the report and the summary.
    const std::string& all = run.out;
    const size_t banner = std::string(kBanner).size();
    ASSERT_EQ(all.substr(0, banner), kBanner);
    const size_t reportAt = all.find("brevlix: cannot read");
    ASSERT_NE(reportAt, std::string::npos) << all;
    const std::string list = all.substr(banner, reportAt - banner);
    const long lines = std::count(list.begin(), list.end(), '\n');
    EXPECT_TRUE(lines > 0 && lines < kGuides) << lines;
    EXPECT_EQ(list.size(), lines * guideLine("G1000000.NG", "T").size());
    // The C library's words for the reason.
    EXPECT_EQ(all.substr(reportAt), "brevlix: cannot read " + c.shown + ": " +
                                        strerror(c.error) + "\n" +
                                        summary(lines));
    EXPECT_EQ(run.status, 255);
  }
}

// The list is written out before the report, and fails there too: each
// failure keeps its own reason.
TEST(UnreadDirectoryTest, KeepsTheDirectorysReasonWhenTheListCannotBeWrittenEither) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canRunStrace(), kNoStrace);
  TempDir dir;
  constexpr long kGuides = 3000;
  mkdir((dir / "sub").c_str(), 0755);
  fillWithGuides(dir / "sub", kGuides);
  RunResult run = runOnFullDiskUnderStrace(dir.path(), {"sub/*"},
                                           "inject=getdents64:error=EIO:when=2");
  const std::string unread = std::string("brevlix: cannot read sub/: ") +
                             strerror(EIO) + "\n";
  const std::string unwritten = std::string("brevlix: cannot write the list: ") +
                                strerror(ENOSPC) + "\n";
  const size_t unreadAt = run.err.find(unread);
  EXPECT_NE(unreadAt, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(unwritten), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("cannot read sub/: " + std::string(strerror(ENOSPC))),
            std::string::npos) << run.err;
  EXPECT_EQ(run.status, 255);
}

}  // namespace
