// Following a run of the tool through its system calls (Linux, ptrace): a
// run can be held at the moment it is about to open a file, its writes to
// the standard output are counted, and the files it opens after the first
// of them that fails.
#ifndef BREVLIX_TEST_TRACE_H_
#define BREVLIX_TEST_TRACE_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Holds a run as it enters the system call that opens a file: the search
// has found the file and the system has not yet looked its name up, so
// whatever the action puts in the file's place is what the run opens.
struct OpenHold {
  std::vector<std::string> names = {};  // the files watched for, by name
  int count = 1;  // hold at the open of the count-th of them
  // Called once while the run is held, with the name about to be opened.
  std::function<void(const std::string& name)> action = nullptr;

  bool active() const { return !names.empty(); }
};

struct Trace {
  bool held = false;      // whether the hold was reached
  long outputWrites = 0;  // write calls to the standard output
  bool outputFailed = false;  // whether one of them failed
  long opensAfterFailure = 0;  // files opened after the first that failed
};

// Whether runs can be traced here: ptrace, and the kernel's report of a
// stopped system call (Linux 5.3 and later).
bool canTrace();

// In a forked child, before its exec: be traced by the parent.
void traceMe();

// In the parent: follows the child `pid`, forked with traceMe(), until it
// ends, holding it as `hold` says. Returns its wait status.
int follow(pid_t pid, const OpenHold& hold, Trace& trace);

// In a forked child, before its exec: keep a sanitizer's leak check from
// tracing the run itself at its end, which it cannot do while another
// tracer (this one, or strace) follows it.
void allowTracer();

#endif  // BREVLIX_TEST_TRACE_H_
