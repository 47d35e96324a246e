// The test helpers that differ by platform, on POSIX systems.
#include "test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "brevlix-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

namespace {

std::vector<char*> commandLine(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(BREVLIX_BINARY));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void execInto(const std::string& cwd, std::vector<char*>& argv) {
  if (chdir(cwd.c_str()) == 0)
    execv(BREVLIX_BINARY, argv.data());
  _exit(127);
}

void waitFor(pid_t pid, RunResult& run) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.signal = WTERMSIG(status);
}

// Reads both pipes to their end at once, so that neither can fill and stall
// the child.
void drain(int outFd, int errFd, RunResult& run) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0)
      continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, n);
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

RunResult runBrevlix(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot make pipes");
  std::vector<char*> argv = commandLine(args);
  int unread[2] = {-1, -1};
  if (options.closedOutput) {
    if (pipe2(unread, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot make pipes");
    close(unread[0]);
  }

  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("cannot fork");
  if (pid == 0) {
    int output = options.closedOutput ? unread[1] : out[1];
    if (!options.outputPath.empty())
      output = open(options.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                    0644);
    dup2(output, STDOUT_FILENO);
    dup2(options.mergeStreams ? output : err[1], STDERR_FILENO);
    execInto(cwd, argv);
  }
  close(out[1]);
  close(err[1]);
  if (options.closedOutput)
    close(unread[1]);

  RunResult run;
  drain(out[0], err[0], run);
  waitFor(pid, run);
  return run;
}

std::string runOnTerminal(const std::string& cwd,
                          const std::vector<std::string>& args) {
  std::vector<char*> argv = commandLine(args);
  int terminal = -1;
  pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  if (pid == 0)
    execInto(cwd, argv);

  std::string shown;
  char buffer[4096];
  ssize_t n;
  // The terminal reports an error once the child has gone and all is read.
  while ((n = read(terminal, buffer, sizeof buffer)) > 0 ||
         (n < 0 && errno == EINTR)) {
    if (n > 0)
      shown.append(buffer, n);
  }
  close(terminal);
  RunResult run;
  waitFor(pid, run);

  std::string lines;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n'))
      lines += shown[i];
  }
  return lines;
}
