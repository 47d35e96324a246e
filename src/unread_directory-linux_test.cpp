// A directory that cannot be read to its end, for reasons other than an
// input/output error: the reason given is the system's, it comes after the
// lines already found even where both streams meet, and it names the
// directory as typed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using Args = std::vector<std::string>;

// Enough entries for several reads of the listing.
constexpr long kGuides = 3000;
constexpr char kGuideLine[] = "G1000000.NG  -> T\n";

bool canInjectFaults() {
  static const bool can =
      std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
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
  // words its reasons otherwise, as the other traced tests skip there.
  if (BREVLIX_EMULATOR[0] != '\0')
    GTEST_SKIP() << "brevlix runs under an emulator";
  if (!canInjectFaults()) {
    if (std::getenv("CI") != nullptr)
      FAIL() << "strace cannot run";
    GTEST_SKIP() << "strace cannot run here (not installed, or ptrace is not "
                    "allowed)";
  }
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  for (long i = 0; i < kGuides; ++i)
    writeFile(dir / ("sub/G" + std::to_string(1000000 + i) + ".NG"),
              guideHeader("T"));
  const UnreadCase cases[] = {
      {"a drive alone", "C:*", "sub", ENOMEM, "ENOMEM", "C:"},
      {"a drive and a directory", "c:sub\\*", "", EINVAL, "EINVAL", "c:sub\\"},
      {"no drive", "*", "sub", EACCES, "EACCES", "."},
  };
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions failing;
    failing.mergeStreams = true;
    failing.prefix = {"strace", "-qq", "-o", "/dev/null", "-e",
                      std::string("inject=getdents64:error=") + c.errorName +
                          ":when=2"};
    RunResult run = runBrevlix(dir / c.cwd, {c.spec}, failing);
    // The first read's lines, then the report and the summary.
    const std::string& all = run.out;
    const size_t banner = std::string(kBanner).size();
    ASSERT_EQ(all.substr(0, banner), kBanner);
    const size_t reportAt = all.find("brevlix: cannot read");
    ASSERT_NE(reportAt, std::string::npos) << all;
    const std::string list = all.substr(banner, reportAt - banner);
    const long lines = std::count(list.begin(), list.end(), '\n');
    EXPECT_TRUE(lines > 0 && lines < kGuides) << lines;
    EXPECT_EQ(list.size(), lines * std::string(kGuideLine).size());
    // The C library's words for the reason.
    EXPECT_EQ(all.substr(reportAt), "brevlix: cannot read " + c.shown + ": " +
                                        strerror(c.error) + "\n" +
                                        summary(lines));
    EXPECT_EQ(run.status, 255);
  }
}

}  // namespace
