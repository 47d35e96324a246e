// End-to-end tests of the list's way out on POSIX systems: outputs that
// fail or close, and what a terminal is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "guide_header.h"
#include "test_util-posix.h"

namespace {

TEST(OutputTest, ReportsAListThatCannotBeWritten) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runIntoFile(dir.path(), {}, "/dev/full");
  EXPECT_EQ(run.err, kBanner +
                         std::string("brevlix: cannot write the list: No "
                                     "space left on device\n") +
                         summary(1));
  EXPECT_EQ(run.status, 255);
}

TEST(OutputTest, EndsAtAClosedPipeAsCommandLineProgramsDo) {
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runIntoClosedPipe(dir.path(), {});
  EXPECT_EQ(run.signal, SIGPIPE);
}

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
  // Spelled out: a terminal pads names by the columns they take, where
  // guideLine() pads by bytes.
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
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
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

// Each byte of a title can take three bytes in UTF-8: a whole title of
// such characters, after the longest name, is shown whole.
TEST(OutputTest, ShowsAWholeTitleOfThreeByteCharactersOnATerminal) {
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  // Box drawing characters, U+2500 and on, each three bytes in UTF-8.
  std::string title, shownTitle;
  const struct {
    char byte;
    const char* shown;
  } lineCharacters[] = {{'\xc4', "\u2500"}, {'\xb3', "\u2502"},
                        {'\xda', "\u250c"}, {'\xdb', "\u2588"}};
  for (size_t i = 0; i < kTitleSize; ++i) {
    title += lineCharacters[i % 4].byte;
    shownTitle += lineCharacters[i % 4].shown;
  }
  const std::string names[] = {"G.NG", std::string(kNameMax - 3, 'n') + ".ng"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    writeFile(dir / name, guideHeader(title));
    const std::string padding(name.size() < 12 ? 12 - name.size() : 0, ' ');
    EXPECT_EQ(runOnTerminal(dir.path(), {"*"}, "C.UTF-8"),
              kBanner + name + padding + " -> " + shownTitle + "\n" + summary(1));
  }
}

// A run whose standard output goes to a full disk, as with >/dev/full.
RunResult runIntoFullDisk(const std::string& cwd, const Args& args) {
  return runIntoFile(cwd, args, "/dev/full");
}

struct FailingOutputCase {
  const char* what;
  RunResult (*run)(const std::string& cwd, const Args& args);
  bool errorClosed;    // standard error is closed as well
  long guides;
  long others;         // files that are no guides
  std::string reason;  // the reason given, or "" for none
  int status;
};

TEST(FailingOutputTest, ReportsAListThatCannotBeWrittenOnce) {
  const auto full = runIntoFullDisk, closed = runWithOutputClosed,
             bothClosed = runWithStreamsClosed;
  const std::string noSpace = "No space left on device";
  const std::string badFd = "Bad file descriptor";
  // Lists longer than the output buffer fail in the middle as well.
  const FailingOutputCase cases[] = {
      {"full, one guide", full, false, 1, 0, noSpace, 255},
      {"full, a long list", full, false, 3000, 10, noSpace, 255},
      {"full, no guide but a line", full, false, 0, 1, noSpace, 255},
      {"full, nothing to write", full, false, 0, 0, "", 0},
      {"closed, one guide", closed, false, 1, 0, badFd, 255},
      {"closed, a long list", closed, false, 3000, 10, badFd, 255},
      {"closed, nothing to write", closed, false, 0, 0, "", 0},
      {"both streams closed", bothClosed, true, 3000, 0, "", 255},
  };
  for (const FailingOutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fillWithGuides(dir.path(), c.guides);
    for (long i = 0; i < c.others; ++i)
      writeFile(dir / ("X" + std::to_string(i) + ".NG"), "no guide");
    RunResult run = c.run(dir.path(), {});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    if (c.errorClosed) {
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

TEST(FailingOutputTest, ListsAsUsualWithStandardErrorClosed) {
  TempDir dir;
  fillWithGuides(dir.path(), 150);
  writeFile(dir / "X.NG", "no guide");
  RunResult usual = runBrevlix(dir.path(), {});
  RunResult run = runWithErrorClosed(dir.path(), {});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.out, usual.out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 151);
}

}  // namespace
