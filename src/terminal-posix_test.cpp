// What the POSIX terminal takes from the environment: the locale that
// LC_ALL, LC_CTYPE or LANG names, the first that is set and not empty.
#include <gtest/gtest.h>

#include <cstdlib>

#include "terminal.h"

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
  };
  for (const Environment& environment : cases) {
    SCOPED_TRACE(testing::Message()
                 << "LC_ALL=" << shown(environment.lcAll)
                 << " LC_CTYPE=" << shown(environment.lcCtype)
                 << " LANG=" << environment.lang);
    EXPECT_EXIT(showTitleIn(environment),
                testing::ExitedWithCode(environment.utf8 ? 0 : 1), "");
  }
}

}  // namespace
