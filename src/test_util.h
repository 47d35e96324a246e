// Helpers for the tests: temporary directories, guide files, and runs of the
// built brevlix with its standard output and standard error kept apart.
#ifndef BREVLIX_TEST_UTIL_H_
#define BREVLIX_TEST_UTIL_H_

#include <functional>
#include <string>
#include <vector>

#ifdef __linux__
#include "test_trace.h"
#endif

// A fresh directory that is removed, with all it holds, at the end of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);

// The bytes of a guide header: a signature, five unexamined bytes, and the
// title field holding `title` followed by zero bytes up to its full size.
std::string guideHeader(const std::string& title,
                        const std::string& signature = std::string("NG\0", 3));

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // the exit status, or -1 when a signal ended the run
  int signal = 0;   // the signal that ended the run, or 0
#ifndef _WIN32
  long maxRssKb = 0;  // with RunOptions::measureMemory: peak memory in KiB
#endif
#ifdef __linux__
  bool held = false;  // whether the run was held as RunOptions asked
  long outputWrites = 0;  // with RunOptions::countWrites
#endif
};

struct RunOptions {
  // Where standard output goes instead of a pipe of its own, when not empty.
  std::string outputPath;
  // Standard error shares standard output's pipe, as with 2>&1.
  bool mergeStreams = false;
  // Standard output is a pipe that its reader has closed.
  bool closedOutput = false;
#ifndef _WIN32
  // Standard output, or standard error, closed, as with >&- or 2>&-. Such
  // runs go without BREVLIX_WRAPPER, whose own files would take the closed
  // stream's place.
  bool closeOutput = false;
  bool closeError = false;
  // Where the tests run as root, run as an unprivileged user, so that
  // permission bits count; the files it needs must be open to others.
  bool unprivileged = false;
  // Words put before the command in place of BREVLIX_WRAPPER's, such as
  // strace and its options. A sanitizer's leak check, which traces the run
  // itself, is off in such runs.
  std::vector<std::string> prefix = {};
  // Measure the run's peak resident memory (RunResult::maxRssKb).
  bool measureMemory = false;
#endif
#ifdef __linux__
  // Holding a run in the middle of its list: standard output goes to a
  // pipe of one page that is not read until the run is held writing it. A
  // list longer than its buffer and a page (64 KiB and 4 KiB) is held
  // before its end; RunResult::held tells whether the run was held at all.
  // Called once while the run is held.
  std::function<void()> whileHeld = nullptr;
  // Once held, read the list up to its first line end and close the pipe,
  // as `| head -1` does.
  bool closeListAfterFirstLine = false;
  // Hold the run as it is about to open a file (RunResult::held), or count
  // its write calls to its standard output (RunResult::outputWrites); both
  // trace the run (canTrace()).
  OpenHold holdAtOpen = {};
  bool countWrites = false;
#endif
};

// Runs brevlix in `cwd` with `args` and waits for it to end. On Windows the
// streams are text: every line must end in CR LF, and comes back as "\n".
// On POSIX systems the words of the environment variable BREVLIX_WRAPPER,
// when set, go before the command (a memory checker, for one), and a run
// that hangs is ended by SIGALRM.
RunResult runBrevlix(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options = {});

#ifndef _WIN32
// Whether RunOptions::unprivileged can be had here.
bool canRunUnprivileged();

// Whether this system has `locale` for the character type.
bool hasLocale(const char* locale);

// Runs brevlix in `cwd` with `args` on a pseudo-terminal, with `locale` as
// its LANG and no other locale variable, and returns what the terminal
// showed, both streams as they came, line ends as "\n".
std::string runOnTerminal(const std::string& cwd,
                          const std::vector<std::string>& args,
                          const std::string& locale = "C");
#endif

#ifdef __linux__
// Whether RunOptions::whileHeld and closeListAfterFirstLine can be had
// here: they watch the run through /proc/PID/syscall.
bool canHoldInWrite();

struct TerminalRun {
  std::string shown;          // as runOnTerminal returns it
  std::string shownWhenHeld;  // what the terminal had shown at the hold
  bool held = false;
};

// Runs brevlix on a pseudo-terminal as runOnTerminal does, held as `hold`
// says (canTrace()). While it is held, waits until the terminal has shown
// `awaited` bytes, for a minute at most, and keeps what it has shown.
TerminalRun runHeldOnTerminal(const std::string& cwd,
                              const std::vector<std::string>& args,
                              const OpenHold& hold, size_t awaited);
#endif

// The standard error text brevlix writes before the list.
extern const char kBanner[];

// The summary it writes after the list for `guides` guides.
std::string summary(long guides);

#endif  // BREVLIX_TEST_UTIL_H_
