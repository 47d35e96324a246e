// End-to-end tests of DOS file specifications on POSIX systems, where file
// systems tell case and drives name nothing: how they expand, arguments
// of any kind, paths up to the system's longest and beyond, and where
// POSIX parts from DOS: ".." is resolved by the kernel, component by
// component, and names are bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_util-posix.h"

namespace {

struct SpecCase {
  const char* spec;
  Names names;  // the guides it lists, sorted
};

TEST(SpecTest, ExpandsDosFileSpecifications) {
  TempDir dir;
  // TOOLS.NG and tools.ng are two files only where the file system tells case. Each title repeats
  // the file's name.
  for (const char* name : {"TOOLS.NG", "tools.ng", "TOOLS", "Other.Ng",
                           "LONGER_NAME.ng", "x.y.ng", "NOTES.TXT"})
    writeFile(dir / name, guideHeader(name));
  // The directory sub stands beside sub.ng, so "sub" must get the extension and find the file, not
  // list the directory.
  mkdir((dir / "sub").c_str(), 0755);
  writeFile(dir / "sub/SUB.NG", guideHeader("sub"));
  writeFile(dir / "sub.ng", guideHeader("sub.ng"));

  const std::string abs = dir.path();
  std::string dosAbs = abs;
  std::replace(dosAbs.begin(), dosAbs.end(), '/', '\\');
  // A specification without extension gets ".ng", but "x.y" already has one, ".y", and finds
  // nothing. "TOOLS." asks for a name with no extension. What follows a '*' in the name is
  // ignored, so "*X.NG" lists the same as "*.ng". A drive is dropped: "B:*" searches the current
  // directory, while "B:" has no name to look for. Leading spaces are skipped, but a tab is part
  // of the name.
  const SpecCase cases[] = {
      {"*.ng", {"LONGER_NAME.ng", "Other.Ng", "TOOLS.NG", "sub.ng", "tools.ng", "x.y.ng"}},
      {"tools", {"TOOLS.NG", "tools.ng"}},
      {"TOOLS.", {"TOOLS"}},
      {"   TOOLS", {"TOOLS.NG", "tools.ng"}},
      {"T?OLS", {"TOOLS.NG", "tools.ng"}},
      {"*X.NG", {"LONGER_NAME.ng", "Other.Ng", "TOOLS.NG", "sub.ng", "tools.ng", "x.y.ng"}},
      {"x.y", {}},
      {"x.y.ng", {"x.y.ng"}},
      {"sub", {"sub.ng"}},
      {"sub/", {}},
      {"sub\\*", {"SUB.NG"}},
      {"sub/*.*", {"SUB.NG"}},
      {".", {}},
      {"..", {}},
      {"B:", {}},
      {"B:*", {"LONGER_NAME.ng", "Other.Ng", "TOOLS.NG", "sub.ng", "tools.ng", "x.y.ng"}},
      {"", {}},
      {"\tTOOLS", {}},
  };
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(std::string("spec '") + c.spec + "'");
    RunResult run = runBrevlix(dir.path(), {c.spec});
    // Both sides are sorted, since directory order is not fixed.
    EXPECT_EQ(listedNames(run.out), c.names) << run.out;
    expectEnded(run, static_cast<long>(c.names.size()));
  }

  // Directories are used as typed: SUB is not sub.
  RunResult absolute = runBrevlix(
      "/", {"C:" + dosAbs + "\\TOOLS", abs + "/sub/sub", dosAbs + "\\SUB\\*"});
  // The third argument adds no line, because the directory is sub and not SUB.
  EXPECT_EQ(sortedLines(absolute.out),
            guideLine("SUB.NG", "sub") + guideLine("TOOLS.NG", "TOOLS.NG") +
                guideLine("tools.ng", "tools.ng"));
}

TEST(SpecTest, OpensFoundNamesAsTheFileSystemHoldsThem) {
  TempDir dir;
  // A backslash separates directories in a specification but is an ordinary byte in a POSIX name,
  // so a found name must be opened without being split or translated.
  writeFile(dir / "a\\b.ng", guideHeader("backslash"));
  writeFile(dir / " lead.ng", guideHeader("leading space"));
  writeFile(dir / "MiXeD.nG", guideHeader("mixed"));
  writeFile(dir / "-dash.ng", guideHeader("dash"));
  RunResult run = runBrevlix(dir.path(), {});
  // Byte order puts the space first, then '-', 'M' and 'a'.
  EXPECT_EQ(sortedLines(run.out),
            guideLine(" lead.ng", "leading space") + guideLine("-dash.ng", "dash") +
                guideLine("MiXeD.nG", "mixed") + guideLine("a\\b.ng", "backslash"));
  expectEnded(run, 4);
}

TEST(SpecTest, ListsOnlyOrdinaryVisibleFiles) {
  TempDir dir;
  writeFile(dir / "GUIDE.NG", guideHeader("guide"));
  writeFile(dir / ".HIDDEN.NG", guideHeader("hidden"));
  mkdir((dir / "X.NG").c_str(), 0755);
  mkfifo((dir / "P.NG").c_str(), 0644);
  symlink("GUIDE.NG", (dir / "LINK.NG").c_str());
  symlink("X.NG", (dir / "DIRLINK.NG").c_str());
  symlink("GONE.NG", (dir / "DANGLING.NG").c_str());
  // "*.*" fits each of these names, so whatever is absent from the list was left out for what it
  // is, not by the pattern.
  RunResult run = runBrevlix(dir.path(), {"*.*"});
  // A link to an ordinary file is listed under the link's own name, with the title of its target.
  EXPECT_EQ(sortedLines(run.out),
            guideLine("GUIDE.NG", "guide") + guideLine("LINK.NG", "guide"));
  expectEnded(run, 2);
}

TEST(HostileArgumentTest, TakesEveryArgumentAsASpecification) {
  TempDir dir;
  for (const char* name : {"G.NG", "-h.NG", "--help.NG"})
    writeFile(dir / name, guideHeader(name));
  // No argument is an option: "-h" looks for -h.NG, and "-" finds nothing because no -.NG exists.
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
  // Counting down keeps argument order apart from sorted order. Only the 500 even numbers get a
  // file, so an argument that finds nothing must not stop those after it.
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

// Names from many directories, the directories taken in turn as a shell
// gives `*/*.NG`, each listed in its place: more directories than a run
// could keep lists of if it kept a few.
TEST(HostileArgumentTest, ListsNamesOfManyDirectoriesTakenInTurn) {
  TempDir dir;
  constexpr int kDirectories = 40;
  constexpr int kPerDirectory = 3;
  Args args;
  std::string expected;
  for (int d = 0; d < kDirectories; ++d) {
    const std::string sub = "D" + std::to_string(d);
    mkdir((dir / sub).c_str(), 0755);
    for (int g = 0; g < kPerDirectory; ++g)
      writeFile(dir / (sub + "/G" + std::to_string(g) + ".NG"),
                guideHeader(sub + "/" + std::to_string(g)));
  }
  for (int g = 0; g < kPerDirectory; ++g) {
    for (int d = 0; d < kDirectories; ++d) {
      const std::string sub = "D" + std::to_string(d);
      args.push_back(sub + "/G" + std::to_string(g));
      expected += guideLine("G" + std::to_string(g) + ".NG",
                            sub + "/" + std::to_string(g));
    }
  }
  RunResult run = runBrevlix(dir.path(), args);
  EXPECT_EQ(run.out, expected);
  expectEnded(run, kDirectories * kPerDirectory);
}

TEST(HostileArgumentTest, ListsAFileOnceForEveryArgumentThatNamesIt) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  // Nine ways to reach one file, by case, wildcard, drive or directory. Results are not merged, so
  // nine equal lines are due, each with the name as the directory holds it.
  const Args args = {"G", "g.ng", "G.NG", "?", "*", "g", "C:G", "./G", ".//g"};
  RunResult run = runBrevlix(dir.path(), args);
  std::string expected;
  for (size_t i = 0; i < args.size(); ++i)
    expected += guideLine("G.NG", "G");
  EXPECT_EQ(run.out, expected);
  expectEnded(run, static_cast<long>(args.size()));
}

// Nested directories making up a path of exactly `length` characters.
std::string nestedPath(const std::string& base, size_t length) {
  // Well below what one file name may hold, so that only the whole path comes near a limit.
  constexpr size_t kComponent = 200;
  std::string path = base;
  // The base must be at least two characters shorter than the length, or the unsigned subtraction
  // wraps. With 600 characters to go, two steps of 201 leave 198, and the last component is a '/'
  // and 197 letters. The margin of 50 ensures that the last component is never empty.
  while (length - path.size() > kComponent + 50)
    path += "/" + std::string(kComponent, 'd');
  path += "/" + std::string(length - path.size() - 1, 'e');
  std::filesystem::create_directories(path);
  return path;
}

// A file whose path may be too long to name whole: made from its directory.
class FileIn {
 public:
  // The name is kept as a pointer and used again by the destructor, so it must outlive the object;
  // string literals do.
  FileIn(const std::string& dir, const char* name, const std::string& bytes)
      : dir_(open(dir.c_str(), O_DIRECTORY | O_CLOEXEC)), name_(name) {
    // Only the short name is passed here, so the length of the whole path does not matter.
    int fd = openat(dir_, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as a failure too, since a truncated guide would spoil the test.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) !=
                      static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error(std::string("cannot write ") + name);
    close(fd);
  }
  // Removed here, since a path too long cannot be removed by its name.
  ~FileIn() {
    // This needs the directory's descriptor, so it comes before that is closed.
    unlinkat(dir_, name_, 0);
    close(dir_);
  }
  // A copy would remove the file and close the descriptor twice.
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
  // One byte longer than G.NG, and so one byte past the longest path.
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

  // Started inside the directory, the tool needs only the short relative names, so both files can
  // be opened.
  RunResult relative = runBrevlix(deep, {});
  expectListedOnce(relative.out,
                   {guideLine("G.NG", "deep"), guideLine("GG.NG", "deeper")});
  expectEnded(relative, 2);
}

TEST(HostilePathTest, FindsNothingForASpecificationTooLongForThisSystem) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  // As many bytes as one name can have, with no extension.
  const std::string longestName(kNameMax, 'g');
  writeFile(dir / longestName, guideHeader("longest"));
  // Each "./" stays in the same directory, so the path still leads to G.NG and is at fault only
  // for its length.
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
  // The same name without the extra letters is found, which shows that length alone made the last
  // case above fail. The final '.' keeps ".ng" from being added.
  RunResult longest = runBrevlix(dir.path(), {longestName + "."});
  EXPECT_EQ(longest.out, guideLine(longestName, "longest"));
}

TEST(HostilePathTest, FindsTheLongestNameByItsLongestExtension) {
  TempDir dir;
  // A name of the most bytes, nearly all of them its extension.
  const std::string ext(kNameMax - strlen("g."), 'e');
  const std::string name = "g." + ext;
  writeFile(dir / name, guideHeader("long extension"));
  writeFile(dir / "g.e", guideHeader("short"));
  // The last holds an extension of 255 bytes, '.' and '?' included, the
  // most that its buffer takes.
  for (const std::string& spec : {name, "*." + ext, "?." + ext, name + "?"}) {
    SCOPED_TRACE(spec.substr(0, 4) + "... of " + std::to_string(spec.size()));
    RunResult run = runBrevlix(dir.path(), {spec});
    EXPECT_EQ(run.out, guideLine(name, "long extension"));
    expectEnded(run, 1);
  }
}

struct ListCase {
  const char* spec;
  std::string list;
};

TEST(PosixPathTest, DotDotGoesThroughWhatExistsOnly) {
  TempDir dir;
  writeFile(dir / "B.NG", guideHeader("b"));
  mkdir((dir / "SUB").c_str(), 0755);
  const std::string b = guideLine("B.NG", "b");
  // The kernel has to enter a component before it can leave it by "..": NOSUCH does not exist and
  // B.NG is no directory, so both fail. SUB exists and leads back here.
  const ListCase cases[] = {
      {"NOSUCH\\..\\*", ""},
      {"NOSUCH/../*", ""},
      {"B.NG\\..\\*", ""},
      {"SUB\\..\\*", b},
      {"SUB/../B", b},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.spec);
    RunResult run = runBrevlix(dir.path(), {c.spec});
    EXPECT_EQ(run.out, c.list);
    expectEnded(run, c.list.empty() ? 0 : 1);
  }
}

TEST(PosixPathTest, OnlyALetterBeforeAColonIsADrive) {
  TempDir dir;
  writeFile(dir / "B.NG", guideHeader("b"));
  writeFile(dir / "1:B.NG", guideHeader("1:b"));
  writeFile(dir / ":B.NG", guideHeader(":b"));
  writeFile(dir / "::B.NG", guideHeader("::b"));
  const std::string b = guideLine("B.NG", "b");
  const ListCase cases[] = {
      {"1:B", ""},
      {"1:*", ""},
      {"::B", ""},
      {"::*", ""},
      {"A::B", guideLine(":B.NG", ":b")},
      // Bytes past ASCII are no letters, whether char is signed or not.
      {"\xe9:B", ""},
      {"\x80:B", ""},
      {"\xff:*", ""},
      {"A:B", b},
      {"Z:B", b},
      {"a:B", b},
      {"z:B", b},
      {"B:1:B", guideLine("1:B.NG", "1:b")},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.spec);
    RunResult run = runBrevlix(dir.path(), {c.spec});
    EXPECT_EQ(run.out, c.list);
    expectEnded(run, c.list.empty() ? 0 : 1);
  }
}

TEST(PosixNameTest, QuestionMarksMatchBytesAndCaseFoldsInAsciiOnly) {
  TempDir dir;
  writeFile(dir / "\u00c4rger.ng", guideHeader("t"));  // Ä is two bytes
  const std::string line = guideLine("\u00c4rger.ng", "t");  // 9 bytes, padded
  // The first letter is the bytes 0xc3 0x84. One '?' takes only 0xc3 and leaves 0x84 to face the
  // 'r'; two take both. In the third case only the ASCII letters fold. The small letter of the
  // last case is 0xc3 0xa4, which is a different name.
  const ListCase cases[] = {
      {"?rger", ""},
      {"??rger", line},
      {"\u00c4RGER", line},
      {"\u00e4rger", ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(runBrevlix(dir.path(), {c.spec}).out, c.list);
  }
}

}  // namespace
