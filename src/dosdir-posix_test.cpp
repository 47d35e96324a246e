// Tests of the directory search on POSIX file systems: names that differ
// only by case, drives that name nothing, FIFOs, links and sockets, and
// the directories that searches hold open.
#include "dosdir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "test_util.h"

namespace {

std::string dosForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

TEST(FindTest, FindsMatchingNamesWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "tools.ng", "Other.Ng", "x.txt", "NOEXT"})
    writeFile(dir / name, "x");

  EXPECT_EQ(search(dir / "*.ng"), (Names{"Other.Ng", "TOOLS.NG", "tools.ng"}));
  EXPECT_EQ(search(dir / "TOOLS.NG"), (Names{"TOOLS.NG", "tools.ng"}));
  EXPECT_EQ(search(dir / "noext."), (Names{"NOEXT"}));
  EXPECT_EQ(search(dir / "*.*").size(), 5u);
  EXPECT_EQ(search(dir / ".ng"), Names{});
  EXPECT_EQ(search(dir / "missing/*.ng"), Names{});
}

TEST(FindTest, TurnsBackslashesAndDrivesIntoTheSystemsPath) {
  TempDir dir;
  writeFile(dir / "TOOLS.NG", "x");
  EXPECT_EQ(search(dosForm(dir / "*.ng")), (Names{"TOOLS.NG"}));
  EXPECT_EQ(search("C:" + dosForm(dir / "*.ng")), (Names{"TOOLS.NG"}));
}

TEST(FindTest, ReturnsOnlyOrdinaryVisibleFiles) {
  TempDir dir;
  writeFile(dir / "FILE.NG", "x");
  writeFile(dir / ".HIDDEN.NG", "x");
  mkdir((dir / "DIR.NG").c_str(), 0755);
  mkfifo((dir / "FIFO.NG").c_str(), 0644);
  symlink((dir / "FILE.NG").c_str(), (dir / "LINK.NG").c_str());
  symlink((dir / "DIR.NG").c_str(), (dir / "DIRLINK.NG").c_str());
  symlink((dir / "GONE").c_str(), (dir / "DANGLING.NG").c_str());
  symlink("/dev/null", (dir / "DEVICE.NG").c_str());

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir / "SOCKET.NG";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EXPECT_EQ(search(dir / "*.ng"), (Names{"FILE.NG", "LINK.NG"}));
  close(sock);
}

long openDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

// Wine counts no handles for GetProcessHandleCount, so the search's release
// is tested on POSIX only.
TEST(FindTest, ReleasesTheDirectoryAtTheEndAndWhenLeftEarly) {
  TempDir dir, other;
  for (const TempDir* each : {&dir, &other}) {
    writeFile(*each / "A.NG", "x");
    writeFile(*each / "B.NG", "x");
  }
  const int before = openDescriptors();
  {
    ffblk record;
    ASSERT_EQ(findfirst((dir / "*.ng").c_str(), &record, 0), 0);
    EXPECT_GT(openDescriptors(), before);
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(search(other / "*.ng").size(), 2u);
  EXPECT_EQ(openDescriptors(), before);
  // Searched again, a directory is held by its index, once however many
  // searches follow.
  for (const char* pattern : {"*.ng", "A.NG", "*.ng"})
    EXPECT_FALSE(search(dir / pattern).empty()) << pattern;
  EXPECT_EQ(openDescriptors(), before + 1);
}

// The indexes of a run are few: the directory named least recently makes
// way, and its index goes with its descriptor.
TEST(FindTest, HoldsTheIndexesOfAFewDirectoriesAtATime) {
  constexpr int kDirectories = 40;
  constexpr int kMostHeld = 16;
  TempDir dir;
  const int before = openDescriptors();
  const auto sub = [&](int i) { return dir / std::to_string(i); };
  for (int i = 0; i < kDirectories; ++i) {
    mkdir(sub(i).c_str(), 0755);
    writeFile(sub(i) + "/A.NG", "x");
    for (int time = 0; time < 3; ++time)
      EXPECT_EQ(search(sub(i) + "/A.NG"), Names{"A.NG"});
  }
  EXPECT_LE(openDescriptors(), before + kMostHeld);
  // The directories named last are kept as they were; the first was
  // forgotten, and is read as it is now.
  for (int i = 0; i < kDirectories; ++i)
    writeFile(sub(i) + "/B.NG", "x");
  for (int i = kDirectories - kMostHeld; i < kDirectories; ++i)
    EXPECT_EQ(search(sub(i) + "/*.NG"), Names{"A.NG"}) << i;
  EXPECT_EQ(search(sub(0) + "/*.NG"), (Names{"A.NG", "B.NG"}));
}

// Descriptor 0 is the first a search takes when standard input is closed:
// an index that holds it closes it when it makes way as any other does.
TEST(FindTest, ClosesTheIndexesItForgetsWithStandardInputClosed) {
  constexpr int kDirectories = 40;
  constexpr int kMostHeld = 16;
  TempDir dir;
  for (int i = 0; i < kDirectories; ++i) {
    mkdir((dir / std::to_string(i)).c_str(), 0755);
    writeFile(dir / (std::to_string(i) + "/A.NG"), "x");
  }
  const auto searchAll = [&] {
    close(STDIN_FILENO);
    const long before = openDescriptors();
    bool found = true;
    for (int i = 0; i < kDirectories; ++i) {
      for (const char* pattern : {"/*.NG", "/A.NG", "/A.NG", "/*.NG"})
        found = found && search(dir / std::to_string(i) + pattern) == Names{"A.NG"};
    }
    const long held = openDescriptors() - before;
    std::exit(found && held <= kMostHeld ? 0 : 1);
  };
  EXPECT_EXIT(searchAll(), testing::ExitedWithCode(0), "");
}

// A name without wildcards, named again in a run, is looked up among the
// files its directory holds, however many: at the sizes where a table of
// them could fill up, a name that is not there ends the lookup as one that
// is does. Entries that are no files take no part.
TEST(FindTest, LooksNamesUpAgainInADirectoryOfAnyNumberOfFiles) {
  for (const int files : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 128}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    TempDir dir;
    for (int i = 0; i < files; ++i)
      writeFile(dir / ("F" + std::to_string(i) + ".NG"), guideHeader("t"));
    mkdir((dir / "SUB.NG").c_str(), 0755);
    writeFile(dir / ".HIDDEN.NG", guideHeader("t"));
    const std::string last = "F" + std::to_string(files - 1) + ".NG";
    RunResult run = runBrevlix(
        dir.path(), {"ABSENT", "ABSENT", "f0", "ABSENT.NG", last, "ABSENT"});
    // A lookup that never ends is stopped by the run's time limit.
    ASSERT_EQ(run.signal, 0);
    EXPECT_EQ(run.out, guideLine("F0.NG", "t") + guideLine(last, "t"));
    expectEnded(run, 2);
  }
}

}  // namespace
