/*
 * Watches a child's system calls from its parent through ptrace. The child calls traceMe() before
 * its exec; the parent's follow() then resumes it from stop to stop, fills in the Trace and can
 * run an action while the child stands at the entry of an open. canTrace() tries the mechanism on
 * a throwaway child first. Without PTRACE_GET_SYSCALL_INFO in the headers, it answers false and
 * follow() only waits.
 */
#include "test_trace.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef PTRACE_GET_SYSCALL_INFO

namespace {

constexpr unsigned kSyscallStop = SIGTRAP | 0x80;  // with PTRACE_O_TRACESYSGOOD

// The path argument of a system call that opens a file, or -1 for other
// calls.
int pathArgument(long number) {
  // openat and openat2 take a directory descriptor before the path, so there it is argument 1.
  switch (number) {
#ifdef SYS_open
    case SYS_open:
      return 0;
#endif
    case SYS_openat:
#ifdef SYS_openat2
    case SYS_openat2:
#endif
      return 1;
    default:
      return -1;
  }
}

// The zero-terminated string at `address` in the child's memory.
std::string childString(pid_t pid, unsigned long long address) {
  char buffer[4096];
  const std::string mem = "/proc/" + std::to_string(pid) + "/mem";
  int fd = open(mem.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "";
  // The address is the offset in the mem file. The read may stop short at unmapped memory, so
  // strnlen is bounded by what arrived.
  ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(address));
  close(fd);
  return got > 0 ? std::string(buffer, strnlen(buffer, got)) : "";
}

std::string finalComponent(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is returned.
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool canTrace() {
  static const bool can = [] {
    pid_t pid = fork();
    if (pid < 0)
      return false;
    if (pid == 0) {
      traceMe();
      raise(SIGSTOP);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    __ptrace_syscall_info info{};
    bool stopped = WIFSTOPPED(status);
    bool reports = stopped && ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info,
                                     &info) > 0;
    // The probe is still stopped, so it is killed, then reaped.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return reports;
  }();
  return can;
}

void traceMe() {
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
    _exit(125);
}

int follow(pid_t pid, const OpenHold& hold, Trace& trace) {
  int status = 0;
  // The child stops at its exec.
  if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status))
    return status;
  // With TRACEEXEC a further exec is reported as an event, not as a plain SIGTRAP that would be
  // passed on to the child.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  int opened = 0;
  int signal = 0;
  bool inOutputWrite = false;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    signal = 0;
    if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) ||
        WIFSIGNALED(status))
      return status;
    const unsigned stop = WSTOPSIG(status);
    const bool event = (status >> 16) != 0;  // such as a further exec
    if (stop != kSyscallStop) {
      if (!event)
        signal = stop;  // a signal for the child: it gets it
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0)
      continue;
    // An exit report carries no call number, so the flag set at the entry tells whose result this
    // is.
    if (info.op == PTRACE_SYSCALL_INFO_EXIT && inOutputWrite &&
        info.exit.is_error)
      trace.outputFailed = true;
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    const long number = static_cast<long>(info.entry.nr);
    inOutputWrite = number == SYS_write && info.entry.args[0] == STDOUT_FILENO;
    if (inOutputWrite)
      ++trace.outputWrites;
    const int path = pathArgument(number);
    if (path >= 0 && trace.outputFailed)
      ++trace.opensAfterFailure;
    if (!hold.active() || trace.held || path < 0)
      continue;
    const std::string name =
        finalComponent(childString(pid, info.entry.args[path]));
    // Only matching names are counted: with a count of 2, the first match passes and the second
    // holds. The child stays stopped during the action, as only the next PTRACE_SYSCALL resumes
    // it.
    if (std::find(hold.names.begin(), hold.names.end(), name) !=
            hold.names.end() &&
        ++opened == hold.count) {
      trace.held = true;
      if (hold.action)
        hold.action(name);
    }
  }
}

#else  // !PTRACE_GET_SYSCALL_INFO: the C library cannot ask the kernel.

bool canTrace() { return false; }
void traceMe() { _exit(125); }
int follow(pid_t pid, const OpenHold&, Trace&) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

#endif  // PTRACE_GET_SYSCALL_INFO

void allowTracer() {
  const char* options = getenv("ASAN_OPTIONS");
  // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0".
  std::string value = options != nullptr ? std::string(options) + ":" : "";
  setenv("ASAN_OPTIONS", (value + "detect_leaks=0").c_str(), 1);
}
