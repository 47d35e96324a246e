// End-to-end tests: the built brevlix run on small files in temporary
// directories, its standard output, standard error and exit status checked:
// what it reads of each file, and how it goes through its arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "test_util.h"

namespace {

// Each test fills a fresh temporary directory, runs the program there with runBrevlix and compares
// the captured output with the exact lines expected. Those lines come mostly from guideLine and
// notGuideLine, and expectEnded takes the run with the number of guides it should have counted.
// Output is compared unsorted where the order of the arguments fixes it, and through sortedLines
// where one pattern finds several files.
std::string header(const std::string& signature, const std::string& rest) {
  return signature + rest;
}

// An empty title does not by itself mean no guide: the case with an empty title field is a guide
// too. The loop therefore tells guides from other files by the signature in the content.
struct TitleCase {
  const char* what;
  std::string content;
  std::string title;  // the title listed, or "" for no guide
};

TEST(TitleTest, ReadsTheSignatureAndTitleOfEachFile) {
  // The explicit length keeps the NUL, at which a string built from the bare literal would end
  // after two bytes.
  const std::string ng("NG\0", 3), eh("EH\0", 3);
  const std::string title128(128, 't');
  // The title starts at byte 8, after the three signature bytes and five others. A file that ends
  // inside the field overwrites only the start of the default: ABCD over <UNTITLED> leaves
  // ABCDITLED>. A full field has no NUL, so the title must stop at 128 bytes.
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
    EXPECT_EQ(run.out, guide ? guideLine("G.NG", c.title) : notGuideLine("G.NG"));
    expectEnded(run, guide ? 1 : 0);
  }
}

// The one place the list line is spelled out; the other tests build it
// with guideLine().
TEST(TitleTest, PadsNamesToTwelveColumns) {
  TempDir dir;
  writeFile(dir / "TOOLS.NG", guideHeader("T"));
  writeFile(dir / "ABCDEFGH.XYZ", guideHeader("T"));
  writeFile(dir / "clipper53-reference.ng", guideHeader("T"));
  RunResult run = runBrevlix(dir.path(), {"TOOLS", "ABCDEFGH.XYZ", "clipper53-reference.ng"});
  // TOOLS.NG has 8 characters and gets 4 spaces; the second name fills the 12 columns exactly, and
  // the third, with 22, is neither padded nor cut.
  EXPECT_EQ(run.out,
            "TOOLS.NG     -> T\n"
            "ABCDEFGH.XYZ -> T\n"
            "clipper53-reference.ng -> T\n");
  expectEnded(run, 3);
}

TEST(DriverTest, ListsGuidesInTheCurrentDirectoryByDefault) {
  TempDir dir;
  writeFile(dir / "A.NG", guideHeader("Alpha"));
  writeFile(dir / "b.ng", guideHeader("Beta"));
  writeFile(dir / "C.NG", "not a guide");
  writeFile(dir / "D.TXT", guideHeader("Delta"));
  // Extensions that a '?' in place of the 'g' would take.
  writeFile(dir / "E.NX", guideHeader("Echo"));
  writeFile(dir / "F.N", guideHeader("Foxtrot"));
  std::filesystem::create_directory(dir / "sub");
  writeFile(dir / "sub/E.NG", guideHeader("Echo"));

  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(sortedLines(run.out),
            guideLine("A.NG", "Alpha") + notGuideLine("C.NG") +
                guideLine("b.ng", "Beta"));
  expectEnded(run, 2);
}

TEST(DriverTest, ExpandsArgumentsInOrderAndCountsRepeats) {
  TempDir dir;
  writeFile(dir / "A.NG", guideHeader("Alpha"));
  writeFile(dir / "B.NG", guideHeader("Beta"));
  writeFile(dir / "C.TXT", "text");

  RunResult run = runBrevlix(dir.path(), {"B", "*.txt", "A", "B.NG", "missing"});
  // Each argument is searched on its own, so B.NG is listed and counted twice.
  EXPECT_EQ(run.out,
            guideLine("B.NG", "Beta") + notGuideLine("C.TXT") +
                guideLine("A.NG", "Alpha") + guideLine("B.NG", "Beta"));
  expectEnded(run, 3);
}

// A directory named again is searched in an index of its entries: the
// arguments of one run list what each lists in a run of its own, in their
// order, a file matched twice twice.
TEST(DriverTest, ListsWhatEachArgumentListsInARunOfItsOwn) {
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory(dir / "other");
  // Case variants where the file system keeps them apart.
  for (const char* name : {"tools.ng", "TOOLS.NG", "Tools.Ng", "A.NG", "b.ng",
                           "A.B.NG", "NOEXT", "NOEXT.NG", "sub/A.NG",
                           "sub/tools.NG", "sub/C.NG", "other/X.NG"})
    writeFile(dir / name, guideHeader(name));
  writeFile(dir / "C.TXT", "text");
  writeFile(dir / "sub/D.TXT", "text");
  const Args args = {
      "TOOLS",       "A",         "sub/A",     "B.NG",        "missing",
      "*.txt",       "tools.ng",  "A",         "other/*",     "sub/TOOLS",
      "a.b",         "A.B.NG",    "sub/missing", "NOEXT.",    "sub\\a.ng",
      "TOOLS",       "b",         "*",         "sub/*.*",     "A?",
      "missing/A",   "Tools.NG",  "sub/c",     "other/x.ng",  "noext",
      "sub/A",       "*.*",       "c.txt",     "TOOLS.NG",    "sub/*",
      "./A",         "./a",       "B",         "other/X",     "TOOLS",
  };
  std::string expected;
  long guides = 0;
  for (const std::string& arg : args) {
    RunResult alone = runBrevlix(dir.path(), {arg});
    expected += alone.out;
    guides += alone.status;
  }
  ASSERT_LT(guides, 100);
  RunResult run = runBrevlix(dir.path(), args);
  EXPECT_EQ(run.out, expected);
  expectEnded(run, guides);
}

// Names given one by one, as a shell expands "*.NG", list what the
// wildcard lists, in the same order, from a directory large enough that
// many names share the slots of its index.
TEST(DriverTest, ListsNamesGivenOneByOneAsTheWildcardListsThem) {
  TempDir dir;
  fillWithGuides(dir.path(), 1000);
  RunResult star = runBrevlix(dir.path(), {"*"});
  Args names;
  std::istringstream lines(star.out);
  for (std::string line; std::getline(lines, line);)
    names.push_back(line.substr(0, line.find(' ')));
  ASSERT_EQ(names.size(), 1000u);
  RunResult run = runBrevlix(dir.path(), names);
  EXPECT_EQ(run.out, star.out);
  expectEnded(run, 1000);
}

TEST(DriverTest, ReportsWhenNoGuideIsFound) {
  TempDir dir;
  writeFile(dir / "X.NG", "plain text");
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(run.out, notGuideLine("X.NG"));
  EXPECT_EQ(run.err, std::string(kBanner) + "\nNo NG database files found\n");
  EXPECT_EQ(run.status, 0);

  // A directory that does not exist counts as nothing found, not as a read error, which would give
  // status 255.
  RunResult none = runBrevlix(dir.path(), {"nothing", "missing/*.*"});
  EXPECT_EQ(none.out, "");
  expectEnded(none, 0);
}

TEST(DriverTest, CapsTheExitStatusAtOneHundred) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  // Repeating the argument makes one file count many times. At 150 the summary still gives the
  // full count, while the status stays at 100.
  for (long guides : {1L, 99L, 100L, 150L}) {
    SCOPED_TRACE(guides);
    RunResult run = runBrevlix(dir.path(), Args(guides, "G"));
    expectEnded(run, guides);
  }
}

}  // namespace
