// Where DOS's own search is the reference for what a specification finds:
// a '.' after a '*' in the name makes a pattern that finds nothing, as does
// a drive that is no letter, and a space inside a quoted specification is
// part of the name here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dosdir.h"
#include "test_util.h"

namespace {

struct SpecCase {
  const char* spec;
  Names names;  // sorted
};

void expectFinds(const TempDir& dir, const SpecCase& c) {
  SCOPED_TRACE(std::string("spec '") + c.spec + "'");
  RunResult run = runBrevlix(dir.path(), {c.spec});
  EXPECT_EQ(listedNames(run.out), c.names) << run.out;
  expectEnded(run, static_cast<long>(c.names.size()));
}

struct PatternCase {
  const char* spec;
  const char* entry;
  bool matches;
};

TEST(DotAfterStarTest, APatternWithADotAfterAStarInItsNameMatchesNothing) {
  const PatternCase cases[] = {
      {"*.NG.", "G", false},
      {"*.NG.", "G.NG", false},
      {"*.*.*", "A.B.NG", false},
      {"*.*.*", "G.NG", false},
      {"*..", "G", false},
      {"*.*.NG", "A.B.NG", false},
      {"A*B.NG.", "AB.NG", false},
      {"*B.C.NG", "AB.C.NG", false},
      // Dots with no '*' before them, and a '*' after the last dot.
      {"A.B.NG", "A.B.NG", true},
      {"A.B.NG", "a.b.ng", true},
      {"A.*B.NG", "A.xB.NG", true},
      {"A.B.*", "A.B.NG", true},
      {"*.NG", "A.B.NG", true},
      {"*.", "G", true},
  };
  for (const PatternCase& c : cases) {
    char name[kHostLimits.name];
    char ext[kHostLimits.ext];
    fnsplit(c.spec, nullptr, nullptr, name, ext);
    EXPECT_EQ(matchName(name, ext, c.entry), c.matches)
        << "spec '" << c.spec << "' entry '" << c.entry << "'";
  }
}

TEST(DotAfterStarTest, FindsNothingAsDosDoes) {
  TempDir dir;
  for (const char* name : {"G.NG", "G", "A.B.NG", "AB.NG"})
    writeFile(dir / name, guideHeader(name));
  const SpecCase cases[] = {
      {"*.NG.", {}},
      {"*.*.*", {}},
      {"*..", {}},
      {"*.*.NG", {}},
      {"A*B.NG.", {}},
      {"A.B.NG", {"A.B.NG"}},
      {"*.NG", {"A.B.NG", "AB.NG", "G.NG"}},
      {"*.", {"G"}},
  };
  for (const SpecCase& c : cases)
    expectFinds(dir, c);
}

TEST(DriveTest, ADriveThatIsNoLetterFindsNothing) {
  TempDir dir;
  writeFile(dir / "B.NG", guideHeader("B.NG"));
  // The neighbours of the letters, and the characters past 'z'.
  for (const char* spec : {"1:B", "1:*", "?:*", "::*", "@:*", "[:*", "`:*",
                           "{:*", "~:*", "\x7f:*"})
    expectFinds(dir, {spec, {}});
}

TEST(DosForbiddenCharacterTest, IsAnOrdinaryCharacterOfANameHere) {
  TempDir dir;
  for (const char* name : {"C++.NG", "A,B.NG", "X;1.NG", "G[1].NG", "AB.NG"})
    writeFile(dir / name, guideHeader(name));
  // MS-DOS finds nothing for any of these.
  const SpecCase cases[] = {
      {"C++", {"C++.NG"}},
      {"A,B", {"A,B.NG"}},
      {"X;1.NG", {"X;1.NG"}},
      {"G[1]", {"G[1].NG"}},
      {"A=B", {}},
      {"A?B", {"A,B.NG"}},
      {"*;", {"A,B.NG", "AB.NG", "C++.NG", "G[1].NG", "X;1.NG"}},
  };
  for (const SpecCase& c : cases)
    expectFinds(dir, c);
}

TEST(QuotedSpaceTest, ASpaceInsideASpecificationIsPartOfTheName) {
  TempDir dir;
  for (const char* name : {"B.NG", "AB.NG", "A B.NG"})
    writeFile(dir / name, guideHeader(name));
  std::filesystem::create_directory(dir / "SUB");
  writeFile(dir / "SUB/IN.NG", guideHeader("in"));
  const SpecCase cases[] = {
      {"B .NG", {}},
      {"A B.NG", {"A B.NG"}},
      {"A B", {"A B.NG"}},
      {"SUB \\*", {}},
      {"SUB\\*", {"IN.NG"}},
      // Leading spaces are skipped, as on DOS.
      {"  AB", {"AB.NG"}},
  };
  for (const SpecCase& c : cases)
    expectFinds(dir, c);
}

}  // namespace
