// The ways of running brevlix that POSIX systems have beside those of
// test_util.h: with a stream closed, as another user, measured, and on a
// pseudo-terminal.
#ifndef BREVLIX_TEST_UTIL_POSIX_H_
#define BREVLIX_TEST_UTIL_POSIX_H_

#include <string>

#include "dosdir.h"
#include "test_util.h"

// This system's longest path and longest name, terminating zero excluded.
inline constexpr size_t kPathMax = kHostPathSize - 1;
inline constexpr size_t kNameMax = kHostNameSize - 1;

// Whether the tool runs under an emulator, as a cross build's tests run it:
// a trace or a measure of the run would then follow the emulator.
bool underEmulator();

// Whether BREVLIX_WRAPPER puts a command, such as a memory checker, before
// every run: a measure of the run's memory would then be the wrapper's.
bool underWrapper();

// As runBrevlix, with standard output, standard error or both closed, as
// with >&- and 2>&-, or standard input, as with <&-, so that the run's
// first descriptor is 0. Such runs go without BREVLIX_WRAPPER, whose own
// files would take the closed stream's place.
RunResult runWithOutputClosed(const std::string& cwd, const Args& args);
RunResult runWithErrorClosed(const std::string& cwd, const Args& args);
RunResult runWithStreamsClosed(const std::string& cwd, const Args& args);
RunResult runWithInputClosed(const std::string& cwd, const Args& args);

// Whether runUnprivileged can drop privileges here: the tests run as an
// ordinary user, or as root with the user nobody to drop to.
bool canRunUnprivileged();

// As runBrevlix where the tests run as an ordinary user; where they run as
// root, as nobody, so that permission bits count. The files it needs must
// be open to others.
RunResult runUnprivileged(const std::string& cwd, const Args& args);

struct MeasuredRun : RunResult {
  long peakKb = 0;  // the run's peak resident memory in KiB
};

// As runBrevlix, with the run's peak resident memory measured.
MeasuredRun runMeasured(const std::string& cwd, const Args& args);

// Whether this system has `locale` for the character type.
bool hasLocale(const char* locale);

// Runs brevlix in `cwd` with `args` on a pseudo-terminal, with `locale` as
// its LANG and no other locale variable, and returns what the terminal
// showed, both streams as they came, line ends as "\n".
std::string runOnTerminal(const std::string& cwd, const Args& args,
                          const std::string& locale = "C");

// The locale variables of a run; nullptr leaves one unset.
struct LocaleVariables {
  const char* lcAll;
  const char* lcCtype;
  const char* lang;
};

// As runOnTerminal, with the locale variables as `variables` gives them.
std::string runOnTerminal(const std::string& cwd, const Args& args,
                          const LocaleVariables& variables);

#endif  // BREVLIX_TEST_UTIL_POSIX_H_
