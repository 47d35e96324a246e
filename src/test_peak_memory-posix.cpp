// peak_memory FILE COMMAND [ARG...]: runs a command and writes its peak
// resident memory, in KiB, into FILE; ends as the command ended.
//
// The tests start commands from a process that may be large; a child forked
// from it counts that process's memory up to its exec. Forked from this
// small program instead, the command's figure is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

pid_t child = 0;

// A time limit set on this program holds for the command too.
void passOn(int signal) { kill(child, signal); }

}  // namespace

int main(int argc, char* argv[]) {
  constexpr int kCannotRun = 127;
  if (argc < 3) {
    fprintf(stderr, "usage: peak_memory FILE COMMAND [ARG...]\n");
    return kCannotRun;
  }
  child = fork();
  if (child < 0)
    return kCannotRun;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(kCannotRun);
  }
  signal(SIGALRM, passOn);

  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR)
      return kCannotRun;
  }
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 ||
      fclose(out) != 0)
    return kCannotRun;

  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WEXITSTATUS(status);
}
