// The ways of running brevlix that Linux has beside those of
// test_util-posix.h: held at a chosen point of the run, traced, and with
// faults injected. They are built in test_util-posix.cpp, on the start of
// a run that every POSIX run shares.
#ifndef BREVLIX_TEST_UTIL_LINUX_H_
#define BREVLIX_TEST_UTIL_LINUX_H_

#include <cstddef>
#include <functional>
#include <string>

#include "test_trace.h"
#include "test_util-posix.h"

struct HeldRun : RunResult {
  bool held = false;  // whether the run was held at the point asked for
};

// Whether runs can be held in a write here: runHeldInWrite and
// runClosedAfterFirstLine watch the run through /proc/PID/syscall.
bool canHoldInWrite();

// Who a run is.
enum class User { kSelf, kUnprivileged /* as runUnprivileged */ };

// Runs brevlix with its standard output on a pipe of one page that is not
// read until the run is held writing it, calls `whileHeld` once while it
// is held, then reads the rest. A list longer than its buffer and a page
// (64 KiB and 4 KiB) is held before its end.
HeldRun runHeldInWrite(const std::string& cwd, const Args& args,
                       const std::function<void()>& whileHeld,
                       User user = User::kSelf);

// As runHeldInWrite, reading the list once held up to its first line end
// and closing the pipe, as `| head -1` does.
HeldRun runClosedAfterFirstLine(const std::string& cwd, const Args& args);

// Runs brevlix traced (canTrace()), held as it is about to open a file as
// `hold` says.
HeldRun runHeldAtOpen(const std::string& cwd, const Args& args,
                      const OpenHold& hold);

struct CountedRun : RunResult {
  long outputWrites = 0;  // the run's write calls to its standard output
};

// Runs brevlix traced (canTrace()), counting its writes to standard output.
CountedRun runCountingWrites(const std::string& cwd, const Args& args);

// How a traced run's standard output fails: as with >/dev/full, or closed.
enum class FailingOutput { kFullDisk, kClosed };

struct TracedRun : RunResult {
  Trace trace;
};

// Runs brevlix traced (canTrace()) with its standard output failing as
// `output` says.
TracedRun runTracedIntoFailingOutput(const std::string& cwd, const Args& args,
                                     FailingOutput output);

// Whether strace can run here, to inject faults into the system calls of
// a run.
bool canRunStrace();

// Runs brevlix under strace, in place of BREVLIX_WRAPPER, with
// `expression` as strace's -e and its log written to `log`.
RunResult runUnderStrace(const std::string& cwd, const Args& args,
                         const std::string& expression,
                         const std::string& log = "/dev/null");

// As runUnderStrace, with standard error sharing standard output's pipe,
// as with 2>&1, and no log.
RunResult runMergedUnderStrace(const std::string& cwd, const Args& args,
                               const std::string& expression);

// As runUnderStrace, with standard output on /dev/full, where every write
// fails as on a full disk, and no log.
RunResult runOnFullDiskUnderStrace(const std::string& cwd, const Args& args,
                                   const std::string& expression);

struct TerminalRun {
  std::string shown;          // as runOnTerminal returns it
  std::string shownWhenHeld;  // what the terminal had shown at the hold
  bool held = false;
};

// Runs brevlix on a pseudo-terminal as runOnTerminal does, held as `hold`
// says (canTrace()). While it is held, waits until the terminal has shown
// `awaited` bytes, for a minute at most, and keeps what it has shown.
TerminalRun runHeldOnTerminal(const std::string& cwd, const Args& args,
                              const OpenHold& hold, size_t awaited);

#endif  // BREVLIX_TEST_UTIL_LINUX_H_
