// End-to-end tests of races on Linux: files that change between the search
// that finds them and their opening, a directory that changes while it is
// read, and one that changes after its index was taken, with the run held
// at the moment that matters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "test_util-linux.h"

namespace {

// What the tests below do to a file while brevlix is held in its search.
enum class Change { kNone, kRemoved, kFifo, kDirectory, kDeviceLink, kUnreadable };

void applyChange(Change change, const std::string& path) {
  if (change == Change::kNone)
    return;
  if (change == Change::kUnreadable) {
    chmod(path.c_str(), 0);
    return;
  }
  unlink(path.c_str());
  if (change == Change::kFifo)
    mkfifo(path.c_str(), 0644);
  else if (change == Change::kDirectory)
    mkdir(path.c_str(), 0755);
  else if (change == Change::kDeviceLink)
    symlink("/dev/null", path.c_str());
}

// Files are changed between the search that finds them and their opening,
// and the directory grows and shrinks while it is read. The run is held
// early in its list, when the directory listing has given it entries it
// has not opened yet; every kind of change reaches some of them.
TEST(ChangingDirectoryTest, ListsWhatStaysOnceAndNothingThatWasNeverThere) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canHoldInWrite(), kCannotHoldInWrite);
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  // Long lines hold the run before it has opened the files of the first
  // block of entries the system gives it.
  const std::string title(127, 't');
  constexpr int kPerKind = 500;
  constexpr int kAdded = 1000;
  const std::pair<char, Change> kinds[] = {
      {'K', Change::kNone},      {'R', Change::kRemoved},
      {'F', Change::kFifo},      {'D', Change::kDirectory},
      {'L', Change::kDeviceLink}, {'U', Change::kUnreadable},
  };
  std::map<std::string, Change> files;
  for (const auto& [prefix, change] : kinds) {
    for (int i = 0; i < kPerKind; ++i)
      files[prefix + std::to_string(1000 + i) + ".NG"] = change;
  }
  for (const auto& [name, change] : files)
    writeFile(dir / name, guideHeader(title));

  const auto changeFiles = [&] {
    for (const auto& [name, change] : files)
      applyChange(change, dir / name);
    for (int i = 0; i < kAdded; ++i)
      writeFile(dir / ("N" + std::to_string(1000 + i) + ".NG"),
                guideHeader(title));
  };
  HeldRun run = runHeldInWrite(
      dir.path(), {}, changeFiles,
      canRunUnprivileged() ? User::kUnprivileged : User::kSelf);
  ASSERT_TRUE(run.held);

  std::map<std::string, int> listed;
  long lines = 0;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line); ++lines) {
    std::string name = line.substr(0, line.find(' '));
    ++listed[name];
    EXPECT_EQ(line + "\n", guideLine(name, title));
    EXPECT_TRUE(files.count(name) || name[0] == 'N') << "never there: " << line;
  }
  // Files removed, or made into what is passed over, before the run opened
  // them: the changes reached it. Unreadable files count only where the
  // run is unprivileged.
  long passedOver = 0;
  for (const auto& [name, change] : files) {
    if (change == Change::kNone)
      EXPECT_EQ(listed[name], 1) << name;
    else
      EXPECT_LE(listed[name], 1) << name;
    passedOver += change != Change::kNone && listed[name] == 0;
  }
  EXPECT_GT(passedOver, 0) << "no change reached the run";
  for (const auto& [name, count] : listed)
    EXPECT_LE(count, 1) << name;
  expectEnded(run, lines);
}

// The file of `name` in `dir` turned into something else, at the moment
// the run that found it is about to open it.
struct Replacement {
  const char* what;
  std::function<void(const std::string& path)> make;
};

TEST(HeldOpenTest, PassesOverWhatTakesAFoundFilesPlace) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  int writer = -1;
  const Replacement replacements[] = {
      // Opened without O_NONBLOCK, a FIFO without a writer would stop the
      // run for ever.
      {"FIFO without a writer",
       [](const std::string& path) {
         unlink(path.c_str());
         mkfifo(path.c_str(), 0644);
       }},
      // These give a whole header: only the type of what was opened tells
      // them from a guide.
      {"FIFO holding a guide's header",
       [&](const std::string& path) {
         unlink(path.c_str());
         mkfifo(path.c_str(), 0644);
         writer = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         const std::string header = guideHeader("from the FIFO");
         ASSERT_EQ(write(writer, header.data(), header.size()),
                   static_cast<ssize_t>(header.size()));
       }},
      {"link to /dev/zero",
       [](const std::string& path) {
         unlink(path.c_str());
         symlink("/dev/zero", path.c_str());
       }},
      {"directory",
       [](const std::string& path) {
         unlink(path.c_str());
         mkdir(path.c_str(), 0755);
       }},
  };
  // Files listed as regular, and files found through a link.
  for (const bool throughLink : {false, true})
  for (const Replacement& replacement : replacements) {
    SCOPED_TRACE(std::string(replacement.what) +
                 (throughLink ? ", found through a link" : ""));
    TempDir dir;
    const Args names = {"A.NG", "B.NG"};
    for (const std::string& name : names) {
      const std::string file = throughLink ? name + ".GUIDE" : name;
      writeFile(dir / file, guideHeader(name));
      if (throughLink)
        symlink(file.c_str(), (dir / name).c_str());
    }
    std::string replaced;
    const OpenHold hold = {names, 1, [&](const std::string& name) {
                             replaced = name;
                             replacement.make(dir / name);
                           }};
    HeldRun run = runHeldAtOpen(dir.path(), {}, hold);
    if (writer >= 0)
      close(writer);
    writer = -1;
    ASSERT_TRUE(run.held);
    const std::string kept = replaced == names[0] ? names[1] : names[0];
    EXPECT_EQ(run.out, guideLine(kept, kept));
    expectEnded(run, 1);
  }
}

// A file listed as regular is opened as one, however the search found it:
// reading its directory, walking the directory's index or looking its name
// up there. A link put in its place is not followed, even to a guide, in
// that search or a later one that finds the file in the same index.
TEST(HeldOpenTest, FollowsNoLinkPutInPlaceOfAFileListedAsRegular) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  const struct {
    const char* what;
    Args args;
    int heldOpen;  // of A.NG, at which the link takes its place
    long listed;   // lines of A.NG before it
  } cases[] = {
      {"the directory read", {"*"}, 1, 0},
      {"the index walked", {"A", "*", "*"}, 2, 1},
      {"a name looked up", {"A", "A", "A"}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "A.NG", guideHeader("listed"));
    writeFile(dir / "ELSEWHERE", guideHeader("elsewhere"));
    const OpenHold hold = {{"A.NG"}, c.heldOpen, [&](const std::string&) {
                             unlink((dir / "A.NG").c_str());
                             symlink("ELSEWHERE", (dir / "A.NG").c_str());
                           }};
    HeldRun run = runHeldAtOpen(dir.path(), c.args, hold);
    ASSERT_TRUE(run.held);
    std::string lines;
    for (long i = 0; i < c.listed; ++i)
      lines += guideLine("A.NG", "listed");
    EXPECT_EQ(run.out, lines);
    expectEnded(run, c.listed);
  }
}

TEST(HeldOpenTest, ReadsFromTheDirectoryListedWhenItsPathLeadsElsewhere) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  writeFile(dir / "sub/G.NG", guideHeader("listed"));
  mkdir((dir / "other").c_str(), 0755);
  writeFile(dir / "other/G.NG", guideHeader("elsewhere"));
  const OpenHold hold = {{"G.NG"}, 1, [&](const std::string&) {
                           rename((dir / "sub").c_str(), (dir / "old").c_str());
                           symlink("other", (dir / "sub").c_str());
                         }};
  HeldRun run = runHeldAtOpen(dir.path(), {"sub/*"}, hold);
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.out, guideLine("G.NG", "listed"));
  expectEnded(run, 1);
}

// A name without wildcards reads its directory into an index that later
// specifications search: they see the directory as it was then, except
// that a file removed since is passed over and a file put in another's
// place is read as it is now. The run is held at the first
// specification's open, after the index was taken.
TEST(HeldOpenTest, SearchesADirectoryNamedAgainAsItWasThen) {
  SKIP_UNLESS(!underEmulator(), kUnderEmulator);
  SKIP_UNLESS(canTrace(), kCannotTrace);
  TempDir dir;
  for (const char* name : {"A.NG", "REMOVED.NG", "KEPT.NG"})
    writeFile(dir / name, guideHeader(name));
  const OpenHold hold = {{"A.NG"}, 1, [&](const std::string&) {
                           unlink((dir / "REMOVED.NG").c_str());
                           writeFile(dir / "NEW.TMP", guideHeader("replaced"));
                           rename((dir / "NEW.TMP").c_str(),
                                  (dir / "KEPT.NG").c_str());
                           writeFile(dir / "CREATED.NG",
                                     guideHeader("created"));
                         }};
  HeldRun run = runHeldAtOpen(
      dir.path(), {"A", "A", "REMOVED", "KEPT", "CREATED", "*"}, hold);
  ASSERT_TRUE(run.held);
  const std::string named = guideLine("A.NG", "A.NG") +
                            guideLine("A.NG", "A.NG") +
                            guideLine("KEPT.NG", "replaced");
  ASSERT_EQ(run.out.substr(0, named.size()), named);
  EXPECT_EQ(sortedLines(run.out.substr(named.size())),
            guideLine("A.NG", "A.NG") + guideLine("KEPT.NG", "replaced"));
  expectEnded(run, 5);
}

}  // namespace
