// End-to-end tests of brevlix against hostile file systems, odd names and
// arguments, directories that change under it, and outputs that fail.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dosdir.h"
#include "test_util.h"

namespace {

using Args = std::vector<std::string>;

// This system's longest path and longest name, terminating zero excluded.
constexpr size_t kPathMax = kHostPathSize - 1;
constexpr size_t kNameMax = kHostNameSize - 1;

std::string guideLine(const std::string& name, const std::string& title) {
  std::string padded = name;
  if (padded.size() < 12)
    padded.resize(12, ' ');
  return padded + " -> " + title + "\n";
}

std::string notGuideLine(const std::string& name) {
  return name + " is not a Norton Guides file!\n";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line;
  return text;
}

// The run ended by itself, with the banner, the summary and the status of
// `guides` guides.
void expectEnded(const RunResult& run, long guides) {
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, kBanner + summary(guides));
  EXPECT_EQ(run.status, std::min(guides, 100L));
}

// The list holds each of `lines` once and nothing else, in any order.
void expectListedOnce(const std::string& out,
                      const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << line;
  }
  EXPECT_EQ(out.size(), joined(lines).size()) << out;
}

// A socket bound to a name in the file system while the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path)
      : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
      throw std::runtime_error("socket path too long: " + path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path);
  }
  ~BoundSocket() { close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_;
};

TEST(HostileEntryTest, PassesOverEntriesThatAreNoOrdinaryFiles) {
  TempDir dir;
  writeFile(dir / "GUIDE.NG", guideHeader("guide"));
  ASSERT_EQ(mkfifo((dir / "FIFO.NG").c_str(), 0644), 0);
  BoundSocket socket(dir / "SOCKET.NG");
  ASSERT_EQ(mkdir((dir / "X.NG").c_str(), 0755), 0);
  writeFile(dir / "X.NG/INSIDE.NG", guideHeader("inside"));
  const std::pair<const char*, const char*> links[] = {
      {"/dev/null", "NULL.NG"},   {"/dev/zero", "ZERO.NG"},
      {"X.NG", "DIRLINK.NG"},     {"GONE.NG", "DANGLING.NG"},
      {"LOOP.NG", "LOOP.NG"},     {"PING.NG", "PONG.NG"},
      {"PONG.NG", "PING.NG"},     {"FIFO.NG", "FIFOLINK.NG"},
      {"SOCKET.NG", "SOCKLINK.NG"},
  };
  for (const auto& [target, name] : links)
    ASSERT_EQ(symlink(target, (dir / name).c_str()), 0) << name;
  // A device of its own where the system lets us make one.
  mknod((dir / "DEVICE.NG").c_str(), S_IFCHR | 0644, makedev(1, 3));

  const std::string guide = guideLine("GUIDE.NG", "guide");
  for (const Args& args :
       {Args{}, Args{"*.*"}, Args{"*"}, Args{"?????????.??"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    RunResult run = runBrevlix(dir.path(), args);
    EXPECT_EQ(run.out, guide);
    expectEnded(run, 1);
  }

  // Named one by one, none is listed, and the tool still ends.
  Args each = {"FIFO", "SOCKET", "X", "NULL", "ZERO", "DIRLINK", "DANGLING",
               "LOOP", "PING", "PONG", "FIFOLINK", "SOCKLINK", "DEVICE"};
  RunResult run = runBrevlix(dir.path(), each);
  EXPECT_EQ(run.out, "");
  expectEnded(run, 0);
}

struct NameCase {
  std::string name;
  std::string arg;  // a specification that finds the file and no other
};

std::string bytes(int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(c);
  return text;
}

std::vector<NameCase> hostileNames() {
  const std::string high = bytes(0x80, 0xff);
  const std::string control = bytes(0x01, 0x1f) + "\x7f";
  const std::string longest(kNameMax - 3, 'm');
  return {
      {high + ".NG", high},
      {"c" + control + ".NG", "c" + control},
      {"new\nline.NG", "new\nline"},
      {"esc\x1b[2Jclear.NG", "esc\x1b[2Jclear"},
      {"%s%n%x.NG", "%s%n%x"},
      {" lead.NG", "?lead"},  // leading spaces of a specification are skipped
      {"in side.NG", "in side"},
      {"trail .NG", "trail "},
      {"-.NG", "-"},
      {"-n.NG", "-n"},
      {"--help.NG", "--help"},
      {longest + ".NG", longest},
  };
}

TEST(HostileNameTest, ListsOddNamesByteForByte) {
  TempDir dir;
  const std::string title = "\x1b]0;title\x07\xff\x01%n%s";
  std::vector<std::string> lines;
  for (const NameCase& c : hostileNames()) {
    writeFile(dir / c.name, guideHeader(title));
    lines.push_back(guideLine(c.name, title));
  }
  writeFile(dir / "x.NG", guideHeader("found by none of them"));
  lines.push_back(guideLine("x.NG", "found by none of them"));

  RunResult all = runBrevlix(dir.path(), {});
  expectListedOnce(all.out, lines);
  expectEnded(all, static_cast<long>(lines.size()));

  for (const NameCase& c : hostileNames()) {
    SCOPED_TRACE("argument '" + c.arg + "'");
    RunResult run = runBrevlix(dir.path(), {c.arg});
    EXPECT_EQ(run.out, guideLine(c.name, title));
    expectEnded(run, 1);
  }
}

TEST(HostileNameTest, ShowsNoControlByteAndNoStrayByteOnATerminal) {
  if (!hasLocale("C.UTF-8"))
    GTEST_SKIP() << "this system has no locale C.UTF-8";
  TempDir dir;
  const std::string control = bytes(0x01, 0x1f) + "\x7f";
  const std::string high = bytes(0x80, 0xff);
  const std::string someHigh = high.substr(0, 64);  // the title field holds 128
  writeFile(dir / ("c" + control + ".NG"), guideHeader(control + someHigh));
  writeFile(dir / (high + ".NG"), "no guide" + control);
  const std::string masked(control.size(), '?');
  // No byte beyond ASCII is a character in the C locale, and none of them,
  // in this order, makes one in UTF-8.
  const std::string maskedHigh(high.size(), '?');
  const struct {
    const char* locale;
    std::string title;
  } cases[] = {
      {"C", std::string(someHigh.size(), '?')},
      {"C.UTF-8",
       "\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef"
       "\u00ee\u00ec\u00c4\u00c5\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9"
       "\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192\u00e1\u00ed\u00f3\u00fa"
       "\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb"
       "\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557"
       "\u255d\u255c\u255b\u2510"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(runOnTerminal(dir.path(), {"c" + control, high}, c.locale),
              kBanner + guideLine("c" + masked + ".NG", masked + c.title) +
                  notGuideLine(maskedHigh + ".NG") + summary(1));
  }
}

// Nested directories making up a path of exactly `length` characters.
std::string nestedPath(const std::string& base, size_t length) {
  constexpr size_t kComponent = 200;
  std::string path = base;
  while (length - path.size() > kComponent + 50)
    path += "/" + std::string(kComponent, 'd');
  path += "/" + std::string(length - path.size() - 1, 'e');
  std::filesystem::create_directories(path);
  return path;
}

// A file whose path may be too long to name whole: made from its directory.
class FileIn {
 public:
  FileIn(const std::string& dir, const char* name, const std::string& bytes)
      : dir_(open(dir.c_str(), O_DIRECTORY | O_CLOEXEC)), name_(name) {
    int fd = openat(dir_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                      static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error(std::string("cannot write ") + name);
    close(fd);
  }
  // Removed here, since a path too long cannot be removed by its name.
  ~FileIn() {
    unlinkat(dir_, name_, 0);
    close(dir_);
  }
  FileIn(const FileIn&) = delete;
  FileIn& operator=(const FileIn&) = delete;

 private:
  int dir_;
  const char* name_;
};

TEST(HostilePathTest, ListsUpToTheLongestPathAndSkipsBeyondIt) {
  TempDir dir;
  // The pattern <deep>/G.ng, and the file path <deep>/G.NG, take every
  // byte of a path but the terminating zero's.
  const std::string deep = nestedPath(dir.path(), kPathMax - strlen("/G.ng"));
  FileIn g(deep, "G.NG", guideHeader("deep"));
  FileIn gg(deep, "GG.NG", guideHeader("deeper"));

  RunResult fits = runBrevlix("/", {deep + "/G"});
  EXPECT_EQ(fits.out, guideLine("G.NG", "deep"));
  expectEnded(fits, 1);

  // One more byte of pattern does not fit: nothing is searched.
  RunResult pattern = runBrevlix("/", {deep + "/GG"});
  EXPECT_EQ(pattern.out, "");
  expectEnded(pattern, 0);

  // The pattern fits, but one file path does not: that file is passed over.
  RunResult path = runBrevlix("/", {deep + "/*.*"});
  EXPECT_EQ(path.out, guideLine("G.NG", "deep"));
  expectEnded(path, 1);

  RunResult relative = runBrevlix(deep, {});
  expectListedOnce(relative.out,
                   {guideLine("G.NG", "deep"), guideLine("GG.NG", "deeper")});
  expectEnded(relative, 2);
}

TEST(HostilePathTest, FindsNothingForASpecificationTooLongForThisSystem) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  const std::string longestName(kNameMax, 'g');
  writeFile(dir / longestName, guideHeader("longest"));
  std::string dots;
  for (size_t i = 0; i < kPathMax; ++i)
    dots += "./";
  // Cut to what counts, each would name a file that is there.
  const std::string args[] = {
      std::string(kPathMax + 100, 'x'),
      dots + "G.NG",
      "*" + std::string(2 * kPathMax, 'x'),
      longestName + "gggg.",
  };
  for (const std::string& arg : args) {
    SCOPED_TRACE(arg.substr(0, 20) + "... of " + std::to_string(arg.size()));
    RunResult run = runBrevlix(dir.path(), {arg});
    EXPECT_EQ(run.out, "");
    expectEnded(run, 0);
  }
  RunResult longest = runBrevlix(dir.path(), {longestName + "."});
  EXPECT_EQ(longest.out, guideLine(longestName, "longest"));
}

TEST(HostileArgumentTest, TakesEveryArgumentAsASpecification) {
  TempDir dir;
  for (const char* name : {"G.NG", "-h.NG", "--help.NG"})
    writeFile(dir / name, guideHeader(name));
  const struct {
    std::string arg;
    std::vector<std::string> found;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"\t", {}},
      {" \t", {}},
      {"-", {}},
      {"-h", {"-h.NG"}},
      {"--help", {"--help.NG"}},
      {"  -h", {"-h.NG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("argument '" + c.arg + "'");
    RunResult run = runBrevlix(dir.path(), {c.arg});
    std::string expected;
    for (const std::string& name : c.found)
      expected += guideLine(name, name);
    EXPECT_EQ(run.out, expected);
    expectEnded(run, static_cast<long>(c.found.size()));
  }
}

TEST(HostileArgumentTest, ListsAThousandArgumentsInTheirOrder) {
  TempDir dir;
  constexpr int kArguments = 1000;
  Args args;
  std::string expected;
  for (int i = kArguments - 1; i >= 0; --i) {
    std::string name = "F" + std::to_string(i);
    if (i % 2 == 0) {
      writeFile(dir / (name + ".NG"), guideHeader(name));
      expected += guideLine(name + ".NG", name);
    }
    args.push_back(name);
  }
  RunResult run = runBrevlix(dir.path(), args);
  EXPECT_EQ(run.out, expected);
  expectEnded(run, kArguments / 2);
}

TEST(HostileArgumentTest, ListsAFileOnceForEveryArgumentThatNamesIt) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  const Args args = {"G", "g.ng", "G.NG", "?", "*", "g", "C:G", "./G", ".//g"};
  RunResult run = runBrevlix(dir.path(), args);
  std::string expected;
  for (size_t i = 0; i < args.size(); ++i)
    expected += guideLine("G.NG", "G");
  EXPECT_EQ(run.out, expected);
  expectEnded(run, static_cast<long>(args.size()));
}

#ifdef __linux__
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
  if (!canHoldInWrite())
    GTEST_SKIP() << "/proc/PID/syscall cannot be read here, or shows an "
                    "emulator's calls, and a run cannot be held without it";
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

  RunOptions options;
  options.unprivileged = canRunUnprivileged();
  options.whileHeld = [&] {
    for (const auto& [name, change] : files)
      applyChange(change, dir / name);
    for (int i = 0; i < kAdded; ++i)
      writeFile(dir / ("N" + std::to_string(1000 + i) + ".NG"),
                guideHeader(title));
  };
  RunResult run = runBrevlix(dir.path(), {}, options);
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
  if (!canTrace())
    GTEST_SKIP() << "runs cannot be traced here (ptrace, Linux 5.3), or run "
                    "under an emulator";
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
    RunOptions options;
    options.holdAtOpen = {names, 1, [&](const std::string& name) {
                            replaced = name;
                            replacement.make(dir / name);
                          }};
    RunResult run = runBrevlix(dir.path(), {}, options);
    if (writer >= 0)
      close(writer);
    writer = -1;
    ASSERT_TRUE(run.held);
    const std::string kept = replaced == names[0] ? names[1] : names[0];
    EXPECT_EQ(run.out, guideLine(kept, kept));
    expectEnded(run, 1);
  }
}

TEST(HeldOpenTest, ReadsFromTheDirectoryListedWhenItsPathLeadsElsewhere) {
  if (!canTrace())
    GTEST_SKIP() << "runs cannot be traced here (ptrace, Linux 5.3), or run "
                    "under an emulator";
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  writeFile(dir / "sub/G.NG", guideHeader("listed"));
  mkdir((dir / "other").c_str(), 0755);
  writeFile(dir / "other/G.NG", guideHeader("elsewhere"));
  RunOptions options;
  options.holdAtOpen = {{"G.NG"}, 1, [&](const std::string&) {
                          rename((dir / "sub").c_str(), (dir / "old").c_str());
                          symlink("other", (dir / "sub").c_str());
                        }};
  RunResult run = runBrevlix(dir.path(), {"sub/*"}, options);
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.out, guideLine("G.NG", "listed"));
  expectEnded(run, 1);
}
#endif  // __linux__

TEST(UnreadableTest, PassesOverWhatCannotBeReadWithoutPrivileges) {
  if (!canRunUnprivileged())
    GTEST_SKIP() << "running as root with no unprivileged user to drop to, "
                    "so permission bits cannot stop a read";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  writeFile(dir / "OPEN.NG", guideHeader("open"));
  writeFile(dir / "LOCKED.NG", guideHeader("locked"));
  chmod((dir / "LOCKED.NG").c_str(), 0);
  writeFile(dir / "WRITEONLY.NG", guideHeader("write only"));
  chmod((dir / "WRITEONLY.NG").c_str(), 0200);
  for (const char* sub : {"closed", "searchonly"}) {
    mkdir((dir / sub).c_str(), 0755);
    writeFile(dir / sub + "/IN.NG", guideHeader(sub));
  }
  chmod((dir / "closed").c_str(), 0);
  chmod((dir / "searchonly").c_str(), 0111);
  symlink("closed/IN.NG", (dir / "THROUGH.NG").c_str());

  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult run = runBrevlix(dir.path(), {}, unprivileged);
  EXPECT_EQ(run.out, guideLine("OPEN.NG", "open"));
  expectEnded(run, 1);

  RunResult inside = runBrevlix(
      dir.path(), {"closed/*", "closed/IN", "searchonly/*", "searchonly/IN"},
      unprivileged);
  EXPECT_EQ(inside.out, "");
  expectEnded(inside, 0);
}

// A directory of `count` guides with names of one length.
void fillWithGuides(const std::string& dir, long count) {
  for (long i = 0; i < count; ++i)
    writeFile(dir + "/G" + std::to_string(1000000 + i) + ".NG",
              guideHeader("T"));
}

void fillWithGuides(const TempDir& dir, long count) {
  fillWithGuides(dir.path(), count);
}

TEST(ScaleTest, ListsAHundredThousandFilesInTheMemoryOfAHundred) {
  constexpr long kFew = 100, kMany = 100000;
  // Room for the output and directory buffers, which only a long list
  // fills, and for the noise between runs; keeping as little as a few bytes
  // per file would take more.
  constexpr long kSlackKb = 512;
  if (BREVLIX_EMULATOR[0] != '\0')
    GTEST_SKIP() << "the memory measured would be the emulator's";
  long peakKb[2] = {};
  for (long count : {kFew, kMany}) {
    SCOPED_TRACE(count);
    TempDir dir;
    fillWithGuides(dir, count);
    RunOptions measured;
    measured.measureMemory = true;
    RunResult run = runBrevlix(dir.path(), {}, measured);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), count);
    EXPECT_EQ(run.out.size(), count * guideLine("G1000000.NG", "T").size());
    expectEnded(run, count);
    peakKb[count == kMany] = run.maxRssKb;
  }
  RecordProperty("PeakKbFor100", std::to_string(peakKb[0]));
  RecordProperty("PeakKbFor100000", std::to_string(peakKb[1]));
  std::cout << "peak resident memory: " << peakKb[0] << " KiB for " << kFew
            << " files, " << peakKb[1] << " KiB for " << kMany << "\n";
  EXPECT_LE(peakKb[1], peakKb[0] + kSlackKb);
}

struct FailingOutputCase {
  const char* what;
  RunOptions options;
  long guides;
  long others;         // files that are no guides
  std::string reason;  // the reason given, or "" for none
  int status;
};

TEST(FailingOutputTest, ReportsAListThatCannotBeWrittenOnce) {
  RunOptions full, closed, bothClosed;
  full.outputPath = "/dev/full";
  closed.closeOutput = true;
  bothClosed.closeOutput = bothClosed.closeError = true;
  const std::string noSpace = "No space left on device";
  const std::string badFd = "Bad file descriptor";
  // Lists longer than the output buffer fail in the middle as well.
  const FailingOutputCase cases[] = {
      {"full, one guide", full, 1, 0, noSpace, 255},
      {"full, a long list", full, 3000, 10, noSpace, 255},
      {"full, no guide but a line", full, 0, 1, noSpace, 255},
      {"full, nothing to write", full, 0, 0, "", 0},
      {"closed, one guide", closed, 1, 0, badFd, 255},
      {"closed, a long list", closed, 3000, 10, badFd, 255},
      {"closed, nothing to write", closed, 0, 0, "", 0},
      {"both streams closed", bothClosed, 3000, 0, "", 255},
  };
  for (const FailingOutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fillWithGuides(dir, c.guides);
    for (long i = 0; i < c.others; ++i)
      writeFile(dir / ("X" + std::to_string(i) + ".NG"), "no guide");
    RunResult run = runBrevlix(dir.path(), {}, c.options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    if (c.options.closeError) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    std::string report;
    if (!c.reason.empty())
      report = "brevlix: cannot write the list: " + c.reason + "\n";
    EXPECT_EQ(run.err, kBanner + report + summary(c.guides));

    // Nothing is ever written into the files read.
    for (long i = 0; i < c.others; ++i)
      EXPECT_EQ(std::filesystem::file_size(dir / ("X" + std::to_string(i) + ".NG")), 8u);
  }
}

#ifdef __linux__
TEST(FailingOutputTest, EndsBySigpipeWhenThePipeClosesEarly) {
  if (!canHoldInWrite())
    GTEST_SKIP() << "/proc/PID/syscall cannot be read here, or shows an "
                    "emulator's calls, and a run cannot be held without it";
  TempDir dir;
  fillWithGuides(dir, 3000);
  RunOptions headOne;
  headOne.closeListAfterFirstLine = true;
  RunResult run = runBrevlix(dir.path(), {}, headOne);
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, kBanner);
  EXPECT_EQ(run.out, guideLine(run.out.substr(0, strlen("G1000000.NG")), "T"));
}

// Whether strace can run here, to inject faults into the system calls of
// a run.
bool canInjectFaults() {
  static const bool can =
      BREVLIX_EMULATOR[0] == '\0' &&
      std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
}

constexpr char kNoStrace[] = "strace cannot run here (not installed, or "
                             "ptrace is not allowed), or would trace the "
                             "emulator that runs the tool";

// The words that run a command under strace with `expression` (-e).
Args underStrace(const std::string& expression,
                 const std::string& log = "/dev/null") {
  return {"strace", "-qq", "-o", log, "-e", expression};
}

TEST(FailingOutputTest, ReportsAWriteThatFailsOnlyAtTheClose) {
  if (!canInjectFaults())
    GTEST_SKIP() << kNoStrace;
  TempDir dir;
  TempDir logs;
  writeFile(dir / "G.NG", guideHeader("G"));
  // Which of the run's close calls closes its standard output: the runs
  // are alike up to it.
  RunOptions traced;
  traced.prefix = underStrace("trace=close", logs / "closes");
  runBrevlix(dir.path(), {}, traced);
  std::ifstream log(logs / "closes");
  int call = 0, stdoutCall = 0;
  for (std::string line; std::getline(log, line) && stdoutCall == 0;) {
    ++call;
    if (line.rfind("close(1)", 0) == 0)
      stdoutCall = call;
  }
  ASSERT_GT(stdoutCall, 0) << "standard output was never closed";

  RunOptions failing;
  failing.prefix = underStrace("inject=close:error=EIO:when=" +
                               std::to_string(stdoutCall));
  RunResult run = runBrevlix(dir.path(), {}, failing);
  EXPECT_EQ(run.out, guideLine("G.NG", "G"));
  EXPECT_EQ(run.err, kBanner +
                         std::string("brevlix: cannot write the list: "
                                     "Input/output error\n") +
                         summary(1));
  EXPECT_EQ(run.status, 255);
}

struct DirectoryFaultCase {
  const char* what;
  Args args;
  std::string cwd;    // where the run starts, in the test's directory
  int failingRead;    // the read of the listing that fails
  std::string shown;  // the directory as the report names it
};

TEST(FailingDirectoryTest, ReportsADirectoryThatCannotBeReadToItsEnd) {
  if (!canInjectFaults())
    GTEST_SKIP() << kNoStrace;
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
    RunOptions failing;
    failing.prefix = underStrace("inject=getdents64:error=EIO:when=" +
                                 std::to_string(c.failingRead));
    RunResult run = runBrevlix(dir / c.cwd, c.args, failing);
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
#endif  // __linux__

TEST(FailingOutputTest, ListsAsUsualWithStandardErrorClosed) {
  TempDir dir;
  fillWithGuides(dir, 150);
  writeFile(dir / "X.NG", "no guide");
  RunResult usual = runBrevlix(dir.path(), {});
  RunOptions noErrors;
  noErrors.closeError = true;
  RunResult run = runBrevlix(dir.path(), {}, noErrors);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.out, usual.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 151);
}

}  // namespace
