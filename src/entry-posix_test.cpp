// End-to-end tests of what a directory holds on POSIX systems: entries
// that are no ordinary files, names of any bytes, and files closed to the
// user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "test_util-posix.h"

namespace {

// A socket bound to a name in the file system while the object lives.
class BoundSocket {
 public:
  // The socket's name exists only once bind has made it, so a failure throws rather than letting a
  // test run without its entry.
  explicit BoundSocket(const std::string& path)
      : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below takes the terminating zero too, so a path as long as sun_path is already one
    // byte too long.
    if (path.size() >= sizeof address.sun_path)
      throw std::runtime_error("socket path too long: " + path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path);
  }
  // Closing the descriptor does not remove the name that bind made; the entry stays in the
  // directory.
  ~BoundSocket() { close(fd_); }
  // A copy would close the same descriptor a second time.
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
  // A directory whose name fits the pattern, with a guide in it: it must be neither listed as a
  // file nor entered.
  ASSERT_EQ(mkdir((dir / "X.NG").c_str(), 0755), 0);
  writeFile(dir / "X.NG/INSIDE.NG", guideHeader("inside"));
  // Relative targets resolve from the directory that holds the link. symlink does not look at its
  // target, so PONG.NG can be made before PING.NG; the two then lead to each other and never to a
  // file.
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
  // The nine question marks cover every name here, since the longest have 8 characters before the
  // extension and a '?' past the end of a name still matches.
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
  // Opening a FIFO to read can wait forever for a writer, and /dev/zero has no end, so a tool that
  // opened either might hang here.
  RunResult run = runBrevlix(dir.path(), each);
  EXPECT_EQ(run.out, "");
  expectEnded(run, 0);
}

struct NameCase {
  std::string name;
  std::string arg;  // a specification that finds the file and no other
};

// Both ends are included. The counter is an int because a char could not go past 0xff, and the
// loop would never end.
std::string bytes(int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c)
    text += static_cast<char>(c);
  return text;
}

std::vector<NameCase> hostileNames() {
  // These 128 bytes and ".NG" still fit in one file name.
  const std::string high = bytes(0x80, 0xff);
  // Zero is left out, since it would end both a file name and an argument.
  const std::string control = bytes(0x01, 0x1f) + "\x7f";
  // With ".NG" added the name has exactly kNameMax bytes.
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
  // A terminal escape sequence, bytes outside ASCII and printf conversions: output that is not a
  // terminal must carry them unchanged.
  const std::string title = "\x1b]0;title\x07\xff\x01%n%s";
  std::vector<std::string> lines;
  for (const NameCase& c : hostileNames()) {
    writeFile(dir / c.name, guideHeader(title));
    lines.push_back(guideLine(c.name, title));
  }
  // Only the run without arguments may list this file; it would expose an argument that matches
  // more than its own.
  writeFile(dir / "x.NG", guideHeader("found by none of them"));
  lines.push_back(guideLine("x.NG", "found by none of them"));

  RunResult all = runBrevlix(dir.path(), {});
  // A directory is read in no fixed order, so the lines are checked as a set.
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
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  TempDir dir;
  const std::string control = bytes(0x01, 0x1f) + "\x7f";
  // In rising order, 0x80 to 0xbf have no lead byte before them, and no later byte is followed by
  // a continuation byte.
  const std::string high = bytes(0x80, 0xff);
  // With the 32 control bytes this makes a title of 96, so nothing is cut.
  const std::string someHigh = high.substr(0, 64);  // the title field holds 128
  writeFile(dir / ("c" + control + ".NG"), guideHeader(control + someHigh));
  writeFile(dir / (high + ".NG"), "no guide" + control);
  const std::string masked(control.size(), '?');
  // No byte beyond ASCII is a character in the C locale, and none of them,
  // in this order, makes one in UTF-8.
  const std::string maskedHigh(high.size(), '?');
  // Only the title is converted from the DOS character set: 0x80 becomes U+00C7 and 0xbf becomes
  // U+2510. File names are masked alike in both locales.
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
    // The arguments fix the order of the two lines. The file that is no guide gets a line but does
    // not count in the summary.
    EXPECT_EQ(runOnTerminal(dir.path(), {"c" + control, high}, c.locale),
              kBanner + guideLine("c" + masked + ".NG", masked + c.title) +
                  notGuideLine(maskedHigh + ".NG") + summary(1));
  }
}

TEST(UnreadableTest, PassesOverWhatCannotBeReadWithoutPrivileges) {
  // Permission bits do not hold back a privileged user, so the test would prove nothing there.
  SKIP_UNLESS(canRunUnprivileged(), kNoUnprivilegedUser);
  TempDir dir;
  // The other user must be able to list and enter the directory itself.
  chmod(dir.path().c_str(), 0755);
  writeFile(dir / "OPEN.NG", guideHeader("open"));
  writeFile(dir / "LOCKED.NG", guideHeader("locked"));
  chmod((dir / "LOCKED.NG").c_str(), 0);
  writeFile(dir / "WRITEONLY.NG", guideHeader("write only"));
  chmod((dir / "WRITEONLY.NG").c_str(), 0200);
  // The files go in while the directories are still open; the modes that close them come after.
  for (const char* sub : {"closed", "searchonly"}) {
    mkdir((dir / sub).c_str(), 0755);
    writeFile(dir / sub + "/IN.NG", guideHeader(sub));
  }
  chmod((dir / "closed").c_str(), 0);
  // Mode 0111 lets a path pass through but not the names be read. Matching needs those names, so
  // even the exact "searchonly/IN" finds nothing.
  chmod((dir / "searchonly").c_str(), 0111);
  // The link is visible in the open directory, but its target lies behind the closed one.
  symlink("closed/IN.NG", (dir / "THROUGH.NG").c_str());

  RunResult run = runUnprivileged(dir.path(), {});
  EXPECT_EQ(run.out, guideLine("OPEN.NG", "open"));
  expectEnded(run, 1);

  RunResult inside = runUnprivileged(
      dir.path(), {"closed/*", "closed/IN", "searchonly/*", "searchonly/IN"});
  EXPECT_EQ(inside.out, "");
  expectEnded(inside, 0);
}

}  // namespace
