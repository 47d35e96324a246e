// What a terminal is shown of names that hold Unicode's format characters,
// which could reorder or hide the rest of a line; redirected, the names keep
// their bytes.
#include "terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct FormatCase {
  const char* what;
  std::string name;   // as the file system holds it
  std::string shown;  // as a UTF-8 terminal shows it
};

TEST(TerminalFormatTest, ShowsEachFormatCharacterOfANameAsOneQuestionMark) {
  if (!hasLocale("C.UTF-8"))
    GTEST_SKIP() << "this system has no locale C.UTF-8";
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

}  // namespace
