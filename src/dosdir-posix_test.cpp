// Tests of the directory search on POSIX file systems: names that differ
// only by case, drives that name nothing, FIFOs, links and sockets, and
// the directories that searches hold open.
#include "dosdir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "test_util.h"

namespace {

// Turns every '/' around, including those in the temporary directory's own path, so the search
// finds the directory only if it turns them all back.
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
  // The extension splits off as "." alone, and matchName drops that dot; the empty pattern left
  // matches only an empty extension.
  EXPECT_EQ(search(dir / "noext."), (Names{"NOEXT"}));
  EXPECT_EQ(search(dir / "*.*").size(), 5u);
  // The last '.' starts the extension, so the name is empty and findfirst returns -1 before it
  // opens a directory.
  EXPECT_EQ(search(dir / ".ng"), Names{});
  EXPECT_EQ(search(dir / "missing/*.ng"), Names{});
}

TEST(FindTest, TurnsBackslashesAndDrivesIntoTheSystemsPath) {
  TempDir dir;
  writeFile(dir / "TOOLS.NG", "x");
  EXPECT_EQ(search(dosForm(dir / "*.ng")), (Names{"TOOLS.NG"}));
  // findfirst gives startSearch a null drive buffer, so "C:" is split off and dropped.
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
  // The link resolves, unlike the dangling one, but to a character device, which the S_ISREG check
  // turns away.
  symlink("/dev/null", (dir / "DEVICE.NG").c_str());

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir / "SOCKET.NG";
  // sun_path is a small fixed array; the strict comparison leaves a byte for the terminating zero
  // copied below.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EXPECT_EQ(search(dir / "*.ng"), (Names{"FILE.NG", "LINK.NG"}));
  close(sock);
}

// The iterator's own descriptor is counted too, equally in each call, so only differences between
// counts mean anything.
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

// Directories named again, in any order and however many, keep their
// indexes: each lists what it held when it was read, though files come
// after.
TEST(FindTest, KeepsTheIndexOfEveryDirectoryNamedAgain) {
  constexpr int kDirectories = 100;
  TempDir dir;
  const auto sub = [&](int i) { return dir / std::to_string(i); };
  for (int i = 0; i < kDirectories; ++i) {
    mkdir(sub(i).c_str(), 0755);
    writeFile(sub(i) + "/A.NG", "x");
  }
  // In turn: each directory's names are far apart.
  for (const char* pattern : {"/A.NG", "/*.NG", "/A.NG"}) {
    for (int i = 0; i < kDirectories; ++i)
      EXPECT_EQ(search(sub(i) + pattern), Names{"A.NG"}) << i << pattern;
  }
  for (int i = 0; i < kDirectories; ++i)
    writeFile(sub(i) + "/B.NG", "x");
  for (int i = 0; i < kDirectories; ++i)
    EXPECT_EQ(search(sub(i) + "/*.NG"), Names{"A.NG"}) << i;
}

// Named once by a name, a directory keeps its index while those of the
// directories so named take little room; once they take more, the earliest
// go, and such a directory named again is read as it is then.
TEST(FindTest, KeepsTheIndexesOfDirectoriesNamedOnceWhileTheyTakeLittleRoom) {
  TempDir dir;
  constexpr int kSmall = 40;
  const auto small = [&](int i) { return dir / ("small" + std::to_string(i)); };
  for (int i = 0; i < kSmall; ++i) {
    mkdir(small(i).c_str(), 0755);
    writeFile(small(i) + "/A.NG", "x");
    EXPECT_EQ(search(small(i) + "/A.NG"), Names{"A.NG"});
  }
  for (int i = 0; i < kSmall; ++i)
    writeFile(small(i) + "/B.NG", "x");
  EXPECT_EQ(search(small(0) + "/*.NG"), Names{"A.NG"});
  EXPECT_EQ(search(small(kSmall - 1) + "/*.NG"), Names{"A.NG"});

  // This one takes more than a mebibyte of room: named last, it is kept
  // whatever it takes, and it leaves no room for any other.
  constexpr int kLongNames = 4500;
  const std::string longName(240, 'n');
  const std::string big = dir / "big";
  mkdir(big.c_str(), 0755);
  writeFile(big + "/A.NG", "x");
  for (int i = 0; i < kLongNames; ++i)
    writeFile(big + "/" + longName + std::to_string(i), "");
  EXPECT_EQ(search(big + "/A.NG"), Names{"A.NG"});
  writeFile(big + "/B.NG", "x");
  writeFile(small(1) + "/C.NG", "x");
  EXPECT_EQ(search(big + "/*.NG"), Names{"A.NG"});
  EXPECT_EQ(search(small(1) + "/*.NG"), (Names{"A.NG", "B.NG", "C.NG"}));
  // Named twice, these keep their indexes whatever came after.
  writeFile(small(0) + "/C.NG", "x");
  EXPECT_EQ(search(small(0) + "/*.NG"), Names{"A.NG"});
  EXPECT_EQ(search(small(kSmall - 1) + "/*.NG"), Names{"A.NG"});
}

// The descriptors open on the directories under `dir`.
long descriptorsUnder(const TempDir& dir) {
  long count = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(fd, error);
    count += !error && target.rfind(dir.path() + "/", 0) == 0;
  }
  return count;
}

// Sets the process's limits of descriptors, the soft one and the hard one,
// for as long as it lives. A hard limit lowered stays so where the process
// may not raise it again: only a child made for the test lowers it.
class DescriptorLimit {
 public:
  DescriptorLimit(rlim_t soft, rlim_t hard) {
    getrlimit(RLIMIT_NOFILE, &before_);
    const rlimit lowered = {soft, hard};
    set = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool set = false;

 private:
  rlimit before_{};
};

rlimit descriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit;
}

// More directories than half the descriptors that the tests allow, each
// with the guide A.NG, and named in turn three times. Returns whether every
// search found the guide.
constexpr int kManyDirectories = 200;
constexpr rlim_t kDescriptorsBeyondHeld = 64;

bool nameInTurn(const TempDir& dir) {
  for (int i = 0; i < kManyDirectories; ++i) {
    mkdir((dir / std::to_string(i)).c_str(), 0755);
    writeFile(dir / (std::to_string(i) + "/A.NG"), "x");
  }
  bool found = true;
  for (int time = 0; time < 3; ++time) {
    for (int i = 0; i < kManyDirectories; ++i)
      found &= search(dir / (std::to_string(i) + "/A.NG")) == Names{"A.NG"};
  }
  return found;
}

constexpr SkipReason kNoRoomToRaise = {
    SkipReason::kCondition,
    "the hard limit of descriptors leaves no room to raise the soft one"};

// The indexes hold half the descriptors the process may have, and raise
// its limit, as far as the system allows, to hold more.
TEST(FindTest, RaisesTheLimitOfDescriptorsToHoldEveryDirectoryNamedAgain) {
  TempDir dir;
  const rlim_t soft = openDescriptors() + kDescriptorsBeyondHeld;
  const rlim_t hard = descriptorLimit().rlim_max;
  SKIP_UNLESS(hard == RLIM_INFINITY || hard / 2 > soft + kManyDirectories,
              kNoRoomToRaise);
  DescriptorLimit limit(soft, hard);
  ASSERT_TRUE(limit.set);
  EXPECT_TRUE(nameInTurn(dir));
  EXPECT_EQ(descriptorsUnder(dir), kManyDirectories);
  EXPECT_GT(descriptorLimit().rlim_cur, soft);
}

// Where the limit cannot be raised, an index closes the directory named
// least recently to make way. Named again, the directory is opened by its
// path: its index is kept when the path leads to the same directory, and
// the directory is read anew when the path leads to another. The hard
// limit is lowered in a child of the test's own.
TEST(FindTest, HoldsHalfTheDescriptorsAllowedAndOpensTheRestAgain) {
  TempDir dir;
  const rlim_t most = openDescriptors() + kDescriptorsBeyondHeld;
  ASSERT_LT(most / 2, static_cast<rlim_t>(kManyDirectories));
  const auto sub = [&](int i) { return dir / std::to_string(i); };
  const auto run = [&] {
    DescriptorLimit limit(most, most);
    if (!limit.set) {
      fprintf(stderr, "cannot lower the limit of descriptors\n");
      _exit(2);
    }
    const bool named = nameInTurn(dir);
    const long held = descriptorsUnder(dir);
    // The first directories were closed long since.
    writeFile(sub(0) + "/B.NG", "x");
    rename(sub(1).c_str(), (dir / "moved").c_str());
    mkdir(sub(1).c_str(), 0755);
    writeFile(sub(1) + "/C.NG", "x");
    std::filesystem::remove_all(sub(2));
    const bool kept = search(sub(0) + "/*.NG") == Names{"A.NG"};
    const bool readAnew = search(sub(1) + "/*.NG") == Names{"C.NG"};
    const bool gone = search(sub(2) + "/*.NG").empty();
    const bool bounded = held > 0 && held <= static_cast<long>(most / 2);
    fprintf(stderr, "named %d, held %ld of %ld, kept %d, read anew %d, gone %d\n",
            named, held, static_cast<long>(most / 2), kept, readAnew, gone);
    _exit(named && bounded && kept && readAnew && gone ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// Descriptor 0 is the first a search takes when standard input is closed:
// an index that holds it closes it when it makes way as any other does.
// The limit of descriptors, soft and hard, is lowered in a child of the
// test's own, so that the indexes must make way.
TEST(FindTest, ClosesTheIndexesItForgetsWithStandardInputClosed) {
  TempDir dir;
  const auto searchAll = [&] {
    close(STDIN_FILENO);
    const rlim_t most = openDescriptors() + kDescriptorsBeyondHeld;
    DescriptorLimit limit(most, most);
    const bool found = limit.set && nameInTurn(dir);
    const long held = descriptorsUnder(dir);
    std::exit(found && held > 0 && held <= static_cast<long>(most / 2) ? 0 : 1);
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
