// The POSIX terminal: the codeset it takes from the name of the locale in
// the environment (LC_ALL, LC_CTYPE or LANG, the first that is set and not
// empty), the same for every build whatever locales the system has, and
// what it is shown of names that hold Unicode's format characters, which
// could reorder or hide the rest of a line, combining marks, or broken
// sequences of UTF-8; redirected, the names keep their bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal.h"
#include "test_util-posix.h"

namespace {

// Each case starts the terminal in a child of its own, since the locale is
// the process's and is learned once.
struct Environment {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
  bool utf8;
};

void setOrUnset(const char* variable, const char* value) {
  if (value != nullptr)
    setenv(variable, value, 1);
  else
    unsetenv(variable);
}

const char* shown(const char* value) {
  return value != nullptr ? value : "(unset)";
}

// Exits with 0 when a code page 437 title shows in UTF-8, with 1 when it
// shows as ASCII.
[[noreturn]] void showTitleIn(const Environment& environment) {
  setOrUnset("LC_ALL", environment.lcAll);
  setOrUnset("LC_CTYPE", environment.lcCtype);
  setOrUnset("LANG", environment.lang);
  startTerminal();
  char shown[kShownBytesPerByte];
  const ShownText text = showTitle("\x9a", 1, shown);
  std::exit(text.length == 2 ? 0 : 1);
}

// A UTF-8 locale that this system lacks still means a UTF-8 terminal; the
// name that counts is the first of the three that is set and not empty.
TEST(TerminalLocaleTest, TakesUtf8FromTheFirstLocaleVariableEvenWhenMissing) {
  constexpr const char* kMissingUtf8 = "xx_XX.UTF-8";
  constexpr const char* kMissingLatin1 = "xx_XX.ISO-8859-1";
  const Environment cases[] = {
      {kMissingUtf8, "C", "C", true},
      {"", kMissingUtf8, "C", true},
      {"", "", "xx_XX.utf8@euro", true},
      {nullptr, nullptr, "xx_XX.UTF8", true},
      {kMissingLatin1, nullptr, kMissingUtf8, false},
      {nullptr, kMissingLatin1, kMissingUtf8, false},
      {nullptr, nullptr, "xx_XX", false},
      {nullptr, nullptr, "xx_XX.UTF-16", false},
      {nullptr, nullptr, "xx_XX.UTF-8x", false},
      // The codeset runs from the first dot to the '@'.
      {nullptr, nullptr, "xx_YY.UTF-8@a.b", true},
      {nullptr, nullptr, "en_US.UTF", false},
      {nullptr, nullptr, "x.utf", false},
      {nullptr, nullptr, "UTF", false},
  };
  for (const Environment& environment : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LC_ALL=" << shown(environment.lcAll)
                 << " LC_CTYPE=" << shown(environment.lcCtype)
                 << " LANG=" << shown(environment.lang));
    EXPECT_EXIT(showTitleIn(environment),
                testing::ExitedWithCode(environment.utf8 ? 0 : 1), "");
  }
}

// One table for every Linux build, the Debian one against glibc and the
// static ones against musl: the same variables give the same bytes. Only a
// name whose codeset is UTF-8 means UTF-8; no name, C, POSIX, a name
// without a codeset or with another one mean the C locale's ASCII, as do
// locales that this system has (C) and those it lacks (the rest).
TEST(TerminalLocaleTest, EveryBuildShowsTheCodesetThatTheLocaleNames) {
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  TempDir dir;
  writeFile(dir / "\xc3\x84.ng", guideHeader("\x9a" "bersicht"));
  writeFile(dir / "\xe9.ng", guideHeader("caf\x82"));
  const std::string utf8 = std::string(kBanner) +
                           "\u00c4.ng         -> \u00dcbersicht\n"
                           "?.ng         -> caf\u00e9\n" +
                           summary(2);
  const std::string ascii = std::string(kBanner) +
                            "??.ng        -> ?bersicht\n"
                            "?.ng         -> caf?\n" +
                            summary(2);
  const struct {
    LocaleVariables variables;
    const std::string& shown;
  } cases[] = {
      {{nullptr, nullptr, nullptr}, ascii},
      {{"", "", ""}, ascii},
      {{nullptr, nullptr, "C"}, ascii},
      {{nullptr, nullptr, "POSIX"}, ascii},
      {{nullptr, nullptr, "C.UTF-8"}, utf8},
      {{nullptr, nullptr, "en_US.UTF-8"}, utf8},
      {{nullptr, nullptr, "de_DE.utf8@euro"}, utf8},
      {{nullptr, nullptr, "de_DE.ISO-8859-1"}, ascii},
      {{nullptr, nullptr, "de_DE"}, ascii},
      {{nullptr, nullptr, "de_DE@euro"}, ascii},
      {{"", "", "C.UTF-8"}, utf8},
      {{"C", "C.UTF-8", "C.UTF-8"}, ascii},
      {{"C.UTF-8", "C", "C"}, utf8},
      {{nullptr, "C", "C.UTF-8"}, ascii},
      {{nullptr, "en_US.UTF-8", "C"}, utf8},
      {{"de_DE.ISO-8859-1", nullptr, "en_US.UTF-8"}, ascii},
      {{nullptr, "de_DE.ISO-8859-1", "en_US.UTF-8"}, ascii},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LC_ALL=" << shown(c.variables.lcAll)
                 << " LC_CTYPE=" << shown(c.variables.lcCtype)
                 << " LANG=" << shown(c.variables.lang));
    EXPECT_EQ(runOnTerminal(dir.path(), {"\xc3\x84", "\xe9"}, c.variables),
              c.shown);
  }
}

struct FormatCase {
  const char* what;
  std::string name;   // as the file system holds it
  std::string shown;  // as a UTF-8 terminal shows it
};

TEST(TerminalFormatTest, ShowsEachFormatCharacterOfANameAsOneQuestionMark) {
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  const FormatCase cases[] = {
      {"right-to-left override", "A\u202egn.ng", "A?gn.ng"},
      {"embeddings and pop", "\u202a\u202b\u202c.ng", "???.ng"},
      {"isolates", "\u2066\u2067\u2068\u2069.ng", "????.ng"},
      {"marks", "\u200e\u200fM.ng", "??M.ng"},
      {"zero widths", "\u200b\u200c\u200dZ\ufeff.ng", "???Z?.ng"},
      {"soft hyphen", "S\u00adH.ng", "S?H.ng"},
      {"invisible operators", "\u2060\u2061\u2062\u2063\u2064.ng", "?????.ng"},
      {"tags", "T\U000e0001\U000e0041\U000e007f.ng", "T???.ng"},
      {"Arabic number sign", "\u0600N.ng", "?N.ng"},
      // Their neighbours are no format characters.
      {"neighbours", "\u00ac\u00ae\u061b\u2010\u2070.ng",
       "\u00ac\u00ae\u061b\u2010\u2070.ng"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / c.name, guideHeader("t"));
    std::string padded = c.shown;
    // Every character shown takes one column.
    size_t columns = 0;
    for (unsigned char byte : c.shown)
      columns += (byte & 0xc0) != 0x80;
    padded.append(columns < 12 ? 12 - columns : 0, ' ');
    EXPECT_EQ(runOnTerminal(dir.path(), {}, "C.UTF-8"),
              kBanner + padded + " -> t\n" + summary(1));
    RunResult redirected = runBrevlix(dir.path(), {});
    EXPECT_EQ(redirected.out.substr(0, c.name.size()), c.name);
  }
}

// A sequence broken off shows as one '?' a byte, and the decoder starts
// afresh after it: carried on, what it had read of the sequence would make
// a character of the next byte, and put that byte alone on the terminal.
TEST(TerminalNameTest, ShowsEachByteOfABrokenSequenceAsAQuestionMark) {
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  const struct {
    const char* what;
    std::string name;
    const char* spec;
    std::string shown;
  } cases[] = {
      {"cut off at the end of the name", "t\xe2\x82", "*.", "t??"},
      {"cut off by another character", "\xe2\x82x\x82.ng", "*", "??x?.ng"},
      {"a lone continuation byte", "\x82\x82.ng", "*", "??.ng"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / c.name, guideHeader("t"));
    const std::string line = c.shown + std::string(12 - c.shown.size(), ' ') + " -> t\n";
    EXPECT_EQ(runOnTerminal(dir.path(), {c.spec}, "C.UTF-8"),
              kBanner + line + summary(1));
  }
}

// A combining mark is a character of its own that takes no column: it is
// shown as it is, and the name is padded by the columns its characters
// take.
TEST(TerminalNameTest, ShowsACombiningMarkAndGivesItNoColumn) {
  SKIP_UNLESS(hasLocale("C.UTF-8"), kNoUtf8Locale);
  const struct {
    const char* what;
    std::string name;
    size_t columns;
  } cases[] = {
      {"an acute accent on a letter", "e\u0301.ng", 4},
      {"two marks on one letter", "a\u0308\u0304b.ng", 5},
      {"a mark that begins the name", "\u0301x.ng", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / c.name, guideHeader("t"));
    const std::string line = c.name + std::string(12 - c.columns, ' ') + " -> t\n";
    EXPECT_EQ(runOnTerminal(dir.path(), {"*"}, "C.UTF-8"),
              kBanner + line + summary(1));
  }
}

}  // namespace
