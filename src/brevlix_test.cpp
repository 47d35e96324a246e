// End-to-end tests: the built brevlix run on small files in temporary
// directories, its standard output, standard error and exit status checked.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using Args = std::vector<std::string>;

std::string header(const std::string& signature, const std::string& rest) {
  return signature + rest;
}

std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\n";
  return joined;
}

void expectGuides(const RunResult& run, long guides) {
  EXPECT_EQ(run.err, kBanner + summary(guides));
  EXPECT_EQ(run.status, std::min(guides, 100L));
}

struct TitleCase {
  const char* what;
  std::string content;
  std::string line;  // what follows "G.NG         -> ", or "" for no guide
};

TEST(TitleTest, ReadsTheSignatureAndTitleOfEachFile) {
  const std::string ng("NG\0", 3), eh("EH\0", 3);
  const std::string title128(128, 't');
  const TitleCase cases[] = {
      {"NG guide", guideHeader("Clipper 5.3 Reference"), "Clipper 5.3 Reference"},
      {"EH guide", guideHeader("Help", eh), "Help"},
      {"non-zero third byte", guideHeader("x", "NGx"), ""},
      {"lower case", guideHeader("x", std::string("ng\0", 3)), ""},
      {"other bytes", std::string("MZ\x90\0 a program", 14), ""},
      {"empty file", "", ""},
      {"two bytes", "NG", ""},
      {"signature only", ng, "<UNTITLED>"},
      {"eight bytes", ng + "12345", "<UNTITLED>"},
      {"four title bytes", ng + "12345ABCD", "ABCDITLED>"},
      {"eleven title bytes", ng + "12345ABCDEFGHIJK", "ABCDEFGHIJK"},
      {"twenty title bytes", ng + "12345" + std::string(20, 'T'),
       std::string(20, 'T')},
      {"title field empty", guideHeader(""), ""},
      {"title of 40", header(ng + "12345" + std::string(40, 'f'),
                             std::string("\0garbage", 8)),
       std::string(40, 'f')},
      {"title field full", ng + "12345" + title128 + "after the field",
       title128},
      {"raw bytes", guideHeader("\x1b[31m\xe9t\xe9\x7f"), "\x1b[31m\xe9t\xe9\x7f"},
      {"line ends and ^Z before the title", ng + "\r\n\x1a\r\n" + "Binary" +
       std::string(122, '\0'), "Binary"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "G.NG", c.content);
    RunResult run = runBrevlix(dir.path(), {"G"});
    bool guide = c.content.size() >= 3 && (c.content.compare(0, 3, ng) == 0 ||
                                           c.content.compare(0, 3, eh) == 0);
    EXPECT_EQ(run.out, guide ? "G.NG         -> " + c.line + "\n"
                             : "G.NG is not a Norton Guides file!\n");
    expectGuides(run, guide ? 1 : 0);
  }
}

TEST(TitleTest, PadsNamesToTwelveColumns) {
  TempDir dir;
  writeFile(dir / "TOOLS.NG", guideHeader("T"));
  writeFile(dir / "ABCDEFGH.XYZ", guideHeader("T"));
  writeFile(dir / "clipper53-reference.ng", guideHeader("T"));
  RunResult run = runBrevlix(dir.path(), {"TOOLS", "ABCDEFGH.XYZ", "clipper53-reference.ng"});
  EXPECT_EQ(run.out,
            "TOOLS.NG     -> T\n"
            "ABCDEFGH.XYZ -> T\n"
            "clipper53-reference.ng -> T\n");
  expectGuides(run, 3);
}

#ifndef _WIN32
// Permission bits; Windows shuts a file through sharing instead.
TEST(TitleTest, PassesOverFilesThatCannotBeOpened) {
  if (geteuid() == 0)
    GTEST_SKIP() << "permission bits do not stop root from reading";
  TempDir dir;
  writeFile(dir / "LOCKED.NG", guideHeader("Locked"));
  chmod((dir / "LOCKED.NG").c_str(), 0);
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(run.out, "");
  expectGuides(run, 0);
}
#endif  // !_WIN32

TEST(DriverTest, ListsGuidesInTheCurrentDirectoryByDefault) {
  TempDir dir;
  writeFile(dir / "A.NG", guideHeader("Alpha"));
  writeFile(dir / "b.ng", guideHeader("Beta"));
  writeFile(dir / "C.NG", "not a guide");
  writeFile(dir / "D.TXT", guideHeader("Delta"));
  std::filesystem::create_directory(dir / "sub");
  writeFile(dir / "sub/E.NG", guideHeader("Echo"));

  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(sortedLines(run.out),
            "A.NG         -> Alpha\n"
            "C.NG is not a Norton Guides file!\n"
            "b.ng         -> Beta\n");
  expectGuides(run, 2);
}

TEST(DriverTest, ExpandsArgumentsInOrderAndCountsRepeats) {
  TempDir dir;
  writeFile(dir / "A.NG", guideHeader("Alpha"));
  writeFile(dir / "B.NG", guideHeader("Beta"));
  writeFile(dir / "C.TXT", "text");

  RunResult run = runBrevlix(dir.path(), {"B", "*.txt", "A", "B.NG", "missing"});
  EXPECT_EQ(run.out,
            "B.NG         -> Beta\n"
            "C.TXT is not a Norton Guides file!\n"
            "A.NG         -> Alpha\n"
            "B.NG         -> Beta\n");
  expectGuides(run, 3);
}

TEST(DriverTest, ReportsWhenNoGuideIsFound) {
  TempDir dir;
  writeFile(dir / "X.NG", "plain text");
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(run.out, "X.NG is not a Norton Guides file!\n");
  EXPECT_EQ(run.err, std::string(kBanner) + "\nNo NG database files found\n");
  EXPECT_EQ(run.status, 0);

  RunResult none = runBrevlix(dir.path(), {"nothing", "missing/*.*"});
  EXPECT_EQ(none.out, "");
  expectGuides(none, 0);
}

TEST(DriverTest, CapsTheExitStatusAtOneHundred) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  for (long guides : {1L, 99L, 100L, 150L}) {
    SCOPED_TRACE(guides);
    RunResult run = runBrevlix(dir.path(), Args(guides, "G"));
    expectGuides(run, guides);
  }
}

#ifndef _WIN32
// A Windows command line holds at most 32,767 characters, too few for this
// count; a case-sensitive file system; drives that name nothing; FIFOs and
// links; /dev/full.

TEST(DriverTest, CountsPastSixteenBits) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  const long guides = 32769;
  RunResult run = runBrevlix(dir.path(), Args(guides, "G"));
  expectGuides(run, guides);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), guides);
}

struct SpecCase {
  const char* spec;
  std::vector<std::string> names;  // the guides it lists, sorted
};

TEST(SpecTest, ExpandsDosFileSpecifications) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "tools.ng", "TOOLS", "Other.Ng",
                           "LONGER_NAME.ng", "x.y.ng", "NOTES.TXT"})
    writeFile(dir / name, guideHeader(name));
  mkdir((dir / "sub").c_str(), 0755);
  writeFile(dir / "sub/SUB.NG", guideHeader("sub"));
  writeFile(dir / "sub.ng", guideHeader("sub.ng"));

  const std::string abs = dir.path();
  std::string dosAbs = abs;
  std::replace(dosAbs.begin(), dosAbs.end(), '/', '\\');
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
    std::vector<std::string> listed;
    std::istringstream lines(sortedLines(run.out));
    for (std::string line; std::getline(lines, line);)
      listed.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(listed, c.names) << run.out;
    expectGuides(run, static_cast<long>(c.names.size()));
  }

  // Directories are used as typed: SUB is not sub.
  RunResult absolute = runBrevlix(
      "/", {"C:" + dosAbs + "\\TOOLS", abs + "/sub/sub", dosAbs + "\\SUB\\*"});
  EXPECT_EQ(sortedLines(absolute.out),
            "SUB.NG       -> sub\n"
            "TOOLS.NG     -> TOOLS.NG\n"
            "tools.ng     -> tools.ng\n");
}

TEST(SpecTest, OpensFoundNamesAsTheFileSystemHoldsThem) {
  TempDir dir;
  writeFile(dir / "a\\b.ng", guideHeader("backslash"));
  writeFile(dir / " lead.ng", guideHeader("leading space"));
  writeFile(dir / "MiXeD.nG", guideHeader("mixed"));
  writeFile(dir / "-dash.ng", guideHeader("dash"));
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(sortedLines(run.out),
            " lead.ng     -> leading space\n"
            "-dash.ng     -> dash\n"
            "MiXeD.nG     -> mixed\n"
            "a\\b.ng       -> backslash\n");
  expectGuides(run, 4);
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
  RunResult run = runBrevlix(dir.path(), {"*.*"});
  EXPECT_EQ(sortedLines(run.out),
            "GUIDE.NG     -> guide\n"
            "LINK.NG      -> guide\n");
  expectGuides(run, 2);
}

TEST(OutputTest, ReportsAListThatCannotBeWritten) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runBrevlix(dir.path(), {}, {.outputPath = "/dev/full"});
  EXPECT_EQ(run.err, kBanner +
                         std::string("brevlix: cannot write the list: No "
                                     "space left on device\n") +
                         summary(1));
  EXPECT_EQ(run.status, 255);
}

TEST(OutputTest, EndsAtAClosedPipeAsCommandLineProgramsDo) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runBrevlix(
      dir.path(), {}, {.outputPath = "", .mergeStreams = false, .closedOutput = true});
  EXPECT_EQ(run.signal, SIGPIPE);
}
#endif  // !_WIN32

TEST(OutputTest, KeepsTheListBetweenBannerAndSummaryInOneStream) {
  TempDir dir;
  for (int i = 0; i < 500; ++i)
    writeFile(dir / ("G" + std::to_string(i) + ".NG"), guideHeader("T"));
  RunResult run = runBrevlix(dir.path(), {}, {.outputPath = "", .mergeStreams = true});
  ASSERT_EQ(run.out.compare(0, strlen(kBanner), kBanner), 0);
  const std::string tail = summary(500);
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '>'), 500);
}

#ifndef _WIN32
// A pseudo-terminal shows titles as code page 437 text where its locale can,
// names as characters of its locale, and never a control byte.
TEST(OutputTest, ShowsNamesAndTitlesAsTheTerminalsLocaleCan) {
  TempDir dir;
  writeFile(dir / "ESC\x1b.NG", guideHeader("\x1b]0;owned\x07 \x82t\x82\x7f"));
  writeFile(dir / "NL\n.NG", "plain");
  writeFile(dir / "\u00c4rger.ng",
            guideHeader("\x9a" "bersicht \x81" "ber Funktionen \xc4 Clipper"));
  writeFile(dir / "a\xff.ng", guideHeader("stray byte"));
  writeFile(dir / "\u65e5\u672c.ng", guideHeader("wide"));
  const std::string utf8Lines =
      "ESC?.NG      -> ?]0;owned? \u00e9t\u00e9?\n"
      "NL?.NG is not a Norton Guides file!\n"
      "a?.ng        -> stray byte\n"
      "\u00c4rger.ng     -> \u00dcbersicht \u00fcber Funktionen \u2500 Clipper\n"
      "\u65e5\u672c.ng      -> wide\n";
  const struct {
    const char* locale;
    std::string lines;
  } cases[] = {
      {"C.UTF-8", utf8Lines},
      // UTF-8 locales that no system has: shown as C.UTF-8 shows them.
      {"xx_XX.UTF-8", utf8Lines},
      {"xx_XX.utf8@none", utf8Lines},
      {"C",
       "??????.ng    -> wide\n"
       "??rger.ng    -> ?bersicht ?ber Funktionen ? Clipper\n"
       "ESC?.NG      -> ?]0;owned? ?t??\n"
       "NL?.NG is not a Norton Guides file!\n"
       "a?.ng        -> stray byte\n"},
  };
  if (!hasLocale("C.UTF-8"))
    GTEST_SKIP() << "this system has no locale C.UTF-8";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const std::string shown = runOnTerminal(dir.path(), {}, c.locale);
    const std::string head = kBanner;
    const std::string tail = summary(4);
    ASSERT_EQ(shown.substr(0, head.size()), head);
    ASSERT_GE(shown.size(), head.size() + tail.size());
    EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
    EXPECT_EQ(sortedLines(shown.substr(head.size(),
                                       shown.size() - head.size() - tail.size())),
              c.lines);
  }
}

#endif  // !_WIN32

#ifdef __linux__
// Runs followed through their system calls.

constexpr char kCannotTrace[] =
    "runs cannot be traced here (ptrace, Linux 5.3), or run under an emulator";

TEST(OutputTest, ShowsEachLineOnATerminalAsItIsFound) {
  if (!canTrace())
    GTEST_SKIP() << kCannotTrace;
  TempDir dir;
  const std::vector<std::string> names = {"A.NG", "B.NG", "C.NG", "D.NG"};
  for (const std::string& name : names)
    writeFile(dir / name, guideHeader("T"));
  const size_t line = std::string("A.NG         -> T\n").size();
  // Held as it is about to open its third file, the run has shown two.
  const size_t twoLines = strlen(kBanner) + 2 * line;
  TerminalRun run = runHeldOnTerminal(dir.path(), {}, {names, 3}, twoLines);
  ASSERT_TRUE(run.held);
  EXPECT_EQ(run.shownWhenHeld, run.shown.substr(0, twoLines));
  EXPECT_EQ(run.shown.size(), strlen(kBanner) + 4 * line + summary(4).size());
}

TEST(OutputTest, WritesARedirectedListInLargeBlocks) {
  if (!canTrace())
    GTEST_SKIP() << kCannotTrace;
  TempDir dir;
  // Lines of 18 bytes: more than one block.
  constexpr int kGuides = 5000;
  for (int i = 0; i < kGuides; ++i)
    writeFile(dir / ("G" + std::to_string(10000 + i) + ".NG"), guideHeader("T"));
  RunOptions counted;
  counted.countWrites = true;
  RunResult run = runBrevlix(dir.path(), {}, counted);
  expectGuides(run, kGuides);
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kGuides);
  // The list goes out in blocks of 64 KiB, the last one part full.
  constexpr size_t kBlock = 64 * 1024;
  EXPECT_LE(run.outputWrites, static_cast<long>(run.out.size() / kBlock + 1));
}
#endif  // __linux__

#ifdef _WIN32
// Windows: native drives and separators, attributes, device names and
// sharing.

std::string withSeparator(std::string path, char separator) {
  std::replace(path.begin(), path.end(), separator == '/' ? '\\' : '/',
               separator);
  return path;
}

TEST(WindowsTest, FindsFilesThroughDrivesAndRelativePaths) {
  TempDir dir;
  std::filesystem::create_directory(dir / "GUIDES");
  writeFile(dir / "GUIDES/TOOLS.NG", guideHeader("Tools"));
  writeFile(dir / "GUIDES/lower.ng", guideHeader("Lower"));
  writeFile(dir / "TOP.NG", guideHeader("Top"));
  const std::string full =
      withSeparator(std::filesystem::absolute(dir.path()).string(), '\\');
  ASSERT_EQ(full[1], ':');
  const std::string drive = full.substr(0, 2);
  std::string lowerFull = full;
  std::transform(lowerFull.begin(), lowerFull.end(), lowerFull.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  const std::string name = std::filesystem::path(full).filename().string();

  const std::string tools = "TOOLS.NG     -> Tools\n";
  const std::string lower = "lower.ng     -> Lower\n";
  const std::string top = "TOP.NG       -> Top\n";
  const struct {
    std::string spec;
    std::string lines;  // sorted
  } cases[] = {
      {full + "\\GUIDES\\tools", tools},
      {withSeparator(full, '/') + "/GUIDES/*.NG", tools + lower},
      {lowerFull + "\\guides\\LOWER", lower},
      {"GUIDES\\tools", tools},
      {"GUIDES/*", tools + lower},
      {".\\GUIDES\\..\\GUIDES\\lower", lower},
      {"..\\" + name + "\\top", top},
      // A drive without a directory is that drive's current directory.
      {drive + "GUIDES\\tools", tools},
      {drive + "*", top},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("spec '" + c.spec + "'");
    RunResult run = runBrevlix(dir.path(), {c.spec});
    EXPECT_EQ(sortedLines(run.out), c.lines);
    expectGuides(run, std::count(c.lines.begin(), c.lines.end(), '\n'));
  }
}

TEST(WindowsTest, ListsOnlyOrdinaryFilesUnderTheirLongNames) {
  TempDir dir;
  writeFile(dir / "GUIDE.NG", guideHeader("guide"));
  writeFile(dir / "clipper53-reference.ng", guideHeader("long"));
  std::filesystem::create_directory(dir / "DIR.NG");
  const struct {
    const char* name;
    DWORD attributes;
  } marked[] = {
      {"READONLY.NG", FILE_ATTRIBUTE_READONLY},
      {"ARCHIVE.NG", FILE_ATTRIBUTE_ARCHIVE},
      {"HIDDEN.NG", FILE_ATTRIBUTE_HIDDEN},
      {"SYSTEM.NG", FILE_ATTRIBUTE_SYSTEM},
      {"BOTH.NG", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& m : marked) {
    writeFile(dir / m.name, guideHeader(m.name));
    ASSERT_TRUE(SetFileAttributesA((dir / m.name).c_str(), m.attributes));
  }
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(sortedLines(run.out),
            "ARCHIVE.NG   -> ARCHIVE.NG\n"
            "GUIDE.NG     -> guide\n"
            "READONLY.NG  -> READONLY.NG\n"
            "clipper53-reference.ng -> long\n");
  expectGuides(run, 4);
  // A read-only file cannot be removed with the directory.
  SetFileAttributesA((dir / "READONLY.NG").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsTest, PassesOverFilesHeldWithoutSharing) {
  TempDir dir;
  writeFile(dir / "HELD.NG", guideHeader("Held"));
  HANDLE held = CreateFileA((dir / "HELD.NG").c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunResult run = runBrevlix(dir.path(), {});
  CloseHandle(held);
  EXPECT_EQ(run.out, "");
  expectGuides(run, 0);
}

TEST(WindowsTest, ReportsAClosedPipeAsAListThatCannotBeWritten) {
  // There is no SIGPIPE here: the write fails as on a full disk, and the C
  // run time names its own reason.
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runBrevlix(
      dir.path(), {}, {.outputPath = "", .mergeStreams = false, .closedOutput = true});
  const std::string report = "brevlix: cannot write the list: ";
  const std::string tail = summary(1);
  ASSERT_GT(run.err.size(), strlen(kBanner) + report.size() + tail.size());
  const std::string between = run.err.substr(
      strlen(kBanner), run.err.size() - strlen(kBanner) - tail.size());
  EXPECT_EQ(run.err, kBanner + between + tail);
  EXPECT_EQ(between.compare(0, report.size(), report), 0) << between;
  EXPECT_EQ(std::count(between.begin(), between.end(), '\n'), 1) << between;
  EXPECT_EQ(run.status, 255);
}

// The path of `name` in `dir` in the system's own form, which names a file
// exactly as given: no device name, trailing dot or space is read into it.
std::wstring systemPath(const TempDir& dir, const std::string& name) {
  std::filesystem::path path = std::filesystem::absolute(dir / name);
  return L"\\\\?\\" + path.make_preferred().wstring();
}

void writeSystemFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), bytes.size(), &written, nullptr);
  CloseHandle(file);
}

TEST(WindowsTest, NeverReadsADeviceForAFileOfItsName) {
  TempDir dir;
  const std::wstring path = systemPath(dir, "NUL.ng");
  writeSystemFile(path, guideHeader("nul"));

  // NUL.ng opens the device NUL, which reads as empty; where the system
  // gives the file instead, its title shows.
  RunResult run = runBrevlix(dir.path(), {});
  DeleteFileW(path.c_str());
  if (run.out.empty()) {
    expectGuides(run, 0);
  } else {
    EXPECT_EQ(run.out, "NUL.ng       -> nul\n");
    expectGuides(run, 1);
  }
}

TEST(WindowsTest, PassesOverNamesEndingInADotOrASpace) {
  TempDir dir;
  writeFile(dir / "T.NG", guideHeader("T"));
  // Opened by a path of the usual form, each would open T.NG.
  const std::wstring paths[] = {systemPath(dir, "T.NG."),
                                systemPath(dir, "T.NG "),
                                systemPath(dir, "T.NG. .")};
  for (const std::wstring& path : paths)
    writeSystemFile(path, guideHeader("not T"));
  RunResult run = runBrevlix(dir.path(), {"*.*"});
  for (const std::wstring& path : paths)
    DeleteFileW(path.c_str());
  EXPECT_EQ(run.out, "T.NG         -> T\n");
  expectGuides(run, 1);
}
#endif  // _WIN32

}  // namespace
