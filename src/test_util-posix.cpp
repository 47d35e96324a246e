// The test helpers that differ by platform, on POSIX systems: every way of
// running the tool starts it through start(), with the command that
// commandLine() builds. The Linux runs (test_util-linux.h) are at the end.
#include "test_util-posix.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <pty.h>
#include <sys/syscall.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else  // macOS, NetBSD, OpenBSD
#include <util.h>
#endif

#include <cerrno>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#ifdef __linux__
#include "test_util-linux.h"
#endif

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "brevlix-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

namespace {

using Command = std::vector<std::string>;

// A run that takes longer than this has hung; the alarm ends it.
constexpr unsigned kTimeLimitSeconds = 120;

// A pipe whose ends are not inherited across exec.
void makePipe(int fds[2]) {
  if (pipe(fds) != 0 || fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0 ||
      fcntl(fds[1], F_SETFD, FD_CLOEXEC) != 0)
    throw std::runtime_error("cannot make pipes");
}

// The words of `text`, split at white space.
Command words(const char* text) {
  Command split;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    split.push_back(word);
  return split;
}

// The words that BREVLIX_WRAPPER puts before every command, such as a
// memory checker and its options.
const Command& wrapper() {
  static const Command wrapperWords =
      words(getenv("BREVLIX_WRAPPER") ? getenv("BREVLIX_WRAPPER") : "");
  return wrapperWords;
}

// The words that start a cross build's tool: the emulator that runs its
// tests (CMAKE_CROSSCOMPILING_EMULATOR), or none.
const Command& emulator() {
  static const Command emulatorWords = words(BREVLIX_EMULATOR);
  return emulatorWords;
}

// The command that starts the tool at `binary` with `args`: the words of
// `prefix` (the wrapper's, strace's, the memory probe's), the emulator's,
// then the tool. Every run starts the tool through this.
Command commandLine(const Command& prefix, const std::string& binary,
                    const Args& args) {
  Command command = prefix;
  command.insert(command.end(), emulator().begin(), emulator().end());
  command.push_back(binary);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The usual command: the wrapper's words, then the tool.
Command wrapped(const Args& args) {
  return commandLine(wrapper(), BREVLIX_BINARY, args);
}

// In the child: start `command` as a shell would, with SIGPIPE at its
// default and the time limit set (an alarm outlives exec).
[[noreturn]] void execInto(const std::string& cwd, std::vector<char*>& argv) {
  signal(SIGPIPE, SIG_DFL);
  alarm(kTimeLimitSeconds);
  if (chdir(cwd.c_str()) == 0)
    execvp(argv[0], argv.data());
  _exit(127);
}

// The words of `command` as exec takes them; they point into `command`.
std::vector<char*> argvOf(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Forks a child that calls `prepare` and then starts `command` in `cwd`.
pid_t start(const std::string& cwd, const Command& command,
            const std::function<void()>& prepare) {
  std::vector<char*> argv = argvOf(command);
  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("cannot fork");
  if (pid == 0) {
    prepare();
    execInto(cwd, argv);
  }
  return pid;
}

// A run's two streams, each on a pipe of its own that the parent reads.
struct Pipes {
  int out[2];
  int err[2];

  Pipes() {
    makePipe(out);
    makePipe(err);
  }
  // In the child: the pipes become its standard output and error.
  void attach() const {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
  }
  // In the parent once the child has started: only the child writes now,
  // so the pipes end with it.
  void closeWriters() const {
    close(out[1]);
    close(err[1]);
  }
};

void takeStatus(int status, RunResult& run) {
  if (WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.signal = WTERMSIG(status);
}

void waitFor(pid_t pid, RunResult& run) {
  int status = 0;
  waitpid(pid, &status, 0);
  takeStatus(status, run);
}

// Reads both pipes to their end at once, so that neither can fill and stall
// the child. A pipe given as -1 is not read.
void drain(int outFd, int errFd, RunResult& run) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = (outFd >= 0) + (errFd >= 0);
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

// Runs `command` in `cwd` with its streams on pipes, `prepare` called in
// the child once they are in place, and waits for its end.
RunResult runPiped(const std::string& cwd, const Command& command,
                   const std::function<void()>& prepare = [] {}) {
  Pipes pipes;
  pid_t pid = start(cwd, command, [&] {
    pipes.attach();
    prepare();
  });
  pipes.closeWriters();
  RunResult run;
  drain(pipes.out[0], pipes.err[0], run);
  waitFor(pid, run);
  return run;
}

// The user a root run drops to.
const passwd* unprivilegedUser() { return getpwnam("nobody"); }

// A copy of brevlix that an unprivileged user can run wherever the build
// tree is: its parents may be closed to others, as a home directory is.
const std::string& reachableBinary() {
  static TempDir dir;
  static const std::string binary = [] {
    std::string copy = dir / "brevlix";
    std::filesystem::copy_file(BREVLIX_BINARY, copy);
    if (chmod(dir.path().c_str(), 0755) != 0)
      throw std::runtime_error("cannot open " + dir.path() + " to others");
    return copy;
  }();
  return binary;
}

// The user an unprivileged run drops to, or none where the tests run as
// an ordinary user already.
const passwd* userToDropTo() {
  if (geteuid() != 0)
    return nullptr;
  const passwd* user = unprivilegedUser();
  if (user == nullptr)
    throw std::runtime_error("no unprivileged user to run as");
  return user;
}

// The usual command of a run as `user`, or as the tests' own user when
// `user` is null.
Command wrappedAs(const passwd* user, const Args& args) {
  if (user == nullptr)
    return wrapped(args);
  return commandLine(wrapper(), reachableBinary(), args);
}

// In the child: give up root for `user`, groups included; nothing when
// `user` is null.
void dropPrivileges(const passwd* user) {
  if (user == nullptr)
    return;
  if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 ||
      setuid(user->pw_uid) != 0)
    _exit(126);
}

}  // namespace

RunResult runBrevlix(const std::string& cwd, const Args& args) {
  return runPiped(cwd, wrapped(args));
}

RunResult runMerged(const std::string& cwd, const Args& args) {
  return runPiped(cwd, wrapped(args), [] { dup2(STDOUT_FILENO, STDERR_FILENO); });
}

RunResult runIntoFile(const std::string& cwd, const Args& args,
                      const std::string& path) {
  return runPiped(cwd, wrapped(args), [&] {
    int output = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(output, STDOUT_FILENO);
  });
}

RunResult runIntoClosedPipe(const std::string& cwd, const Args& args) {
  int unread[2];
  makePipe(unread);
  close(unread[0]);
  RunResult run =
      runPiped(cwd, wrapped(args), [&] { dup2(unread[1], STDOUT_FILENO); });
  close(unread[1]);
  return run;
}

RunResult runWithOutputClosed(const std::string& cwd, const Args& args) {
  return runPiped(cwd, commandLine({}, BREVLIX_BINARY, args),
                  [] { close(STDOUT_FILENO); });
}

RunResult runWithErrorClosed(const std::string& cwd, const Args& args) {
  return runPiped(cwd, commandLine({}, BREVLIX_BINARY, args),
                  [] { close(STDERR_FILENO); });
}

RunResult runWithStreamsClosed(const std::string& cwd, const Args& args) {
  return runPiped(cwd, commandLine({}, BREVLIX_BINARY, args), [] {
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
  });
}

RunResult runWithInputClosed(const std::string& cwd, const Args& args) {
  return runPiped(cwd, commandLine({}, BREVLIX_BINARY, args),
                  [] { close(STDIN_FILENO); });
}

bool underEmulator() { return !emulator().empty(); }

bool underWrapper() { return !wrapper().empty(); }

bool canRunUnprivileged() {
  return geteuid() != 0 || unprivilegedUser() != nullptr;
}

RunResult runUnprivileged(const std::string& cwd, const Args& args) {
  const passwd* user = userToDropTo();
  return runPiped(cwd, wrappedAs(user, args), [user] { dropPrivileges(user); });
}

MeasuredRun runMeasured(const std::string& cwd, const Args& args) {
  std::string peakFile =
      (std::filesystem::temp_directory_path() / "brevlix-peak-XXXXXX").string();
  int fd = mkstemp(peakFile.data());
  if (fd < 0)
    throw std::runtime_error("cannot make a file for the memory figure");
  close(fd);
  Command probe = {PEAK_MEMORY_BINARY, peakFile};
  probe.insert(probe.end(), wrapper().begin(), wrapper().end());
  MeasuredRun run;
  static_cast<RunResult&>(run) =
      runPiped(cwd, commandLine(probe, BREVLIX_BINARY, args));
  std::ifstream(peakFile) >> run.peakKb;
  unlink(peakFile.c_str());
  return run;
}

namespace {

// Reads the terminal until the child has gone and all is read, passing on
// each piece as it comes.
void readTerminal(int terminal, const std::function<void(const char*, size_t)>& take) {
  char buffer[4096];
  ssize_t n;
  // The terminal reports an error once the child has gone and all is read.
  while ((n = read(terminal, buffer, sizeof buffer)) > 0 ||
         (n < 0 && errno == EINTR)) {
    if (n > 0)
      take(buffer, n);
  }
}

// What a terminal showed, with its line ends as "\n".
std::string terminalLines(const std::string& shown) {
  std::string lines;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n'))
      lines += shown[i];
  }
  return lines;
}

// Starts the tool in `cwd` on a new pseudo-terminal, whose other side it
// stores in `terminal`; `prepare` runs in the child first.
pid_t startOnTerminal(const std::string& cwd, const Args& args, int* terminal,
                      const std::function<void()>& prepare) {
  const Command command = wrapped(args);
  std::vector<char*> argv = argvOf(command);
  pid_t pid = forkpty(terminal, nullptr, nullptr, nullptr);
  if (pid < 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  if (pid == 0) {
    prepare();
    execInto(cwd, argv);
  }
  return pid;
}

}  // namespace

bool hasLocale(const char* locale) {
  const bool found = setlocale(LC_CTYPE, locale) != nullptr;
  setlocale(LC_CTYPE, "C");
  return found;
}

std::string runOnTerminal(const std::string& cwd, const Args& args,
                          const std::string& locale) {
  return runOnTerminal(cwd, args, {nullptr, nullptr, locale.c_str()});
}

std::string runOnTerminal(const std::string& cwd, const Args& args,
                          const LocaleVariables& variables) {
  int terminal = -1;
  pid_t pid = startOnTerminal(cwd, args, &terminal, [&] {
    const std::pair<const char*, const char*> settings[] = {
        {"LC_ALL", variables.lcAll},
        {"LC_CTYPE", variables.lcCtype},
        {"LANG", variables.lang}};
    for (const auto& [name, value] : settings) {
      if (value != nullptr)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  });

  std::string shown;
  readTerminal(terminal, [&](const char* bytes, size_t n) {
    shown.append(bytes, n);
  });
  close(terminal);
  RunResult run;
  waitFor(pid, run);
  return terminalLines(shown);
}

#ifdef __linux__
namespace {

// The pipe size that holds a run once its list exceeds its own buffer.
constexpr int kHeldPipeSize = 4096;

// Whether the child is in a write to its standard output.
bool writingList(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  return in >> number >> fd && number == SYS_write && fd == "0x1";
}

bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
         info.si_pid == pid;
}

// Waits until the child, whose list goes to a pipe of kHeldPipeSize bytes
// that nobody reads, is held writing it. Returns false when it ends first.
bool waitUntilHeld(pid_t pid) {
  constexpr useconds_t kPoll = 1000;
  while (!writingList(pid)) {
    if (ended(pid))
      return false;
    usleep(kPoll);
  }
  return true;
}

// Reads the pipe up to the end of its first line, as `head -1` does.
std::string firstLine(int fd) {
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && read(fd, &c, 1) == 1)
    line += c;
  return line;
}

// Runs `command` as `user` with its list going to a pipe of kHeldPipeSize
// bytes that is not read until the run is held writing it. Once it is
// held, calls `atHold` with the pipe's reading end, which `atHold` may
// close and set to -1; then reads what is left and waits for the end.
HeldRun runHeld(const std::string& cwd, const Args& args, User user,
                const std::function<void(int& outFd, HeldRun& run)>& atHold) {
  const passwd* dropTo = user == User::kUnprivileged ? userToDropTo() : nullptr;
  Pipes pipes;
  if (fcntl(pipes.out[0], F_SETPIPE_SZ, kHeldPipeSize) < 0)
    throw std::runtime_error("cannot size the pipe");
  pid_t pid = start(cwd, wrappedAs(dropTo, args), [&] {
    pipes.attach();
    dropPrivileges(dropTo);
  });
  pipes.closeWriters();
  HeldRun run;
  int outFd = pipes.out[0];
  if ((run.held = waitUntilHeld(pid)))
    atHold(outFd, run);
  drain(outFd, pipes.err[0], run);
  waitFor(pid, run);
  return run;
}

// Runs the tool traced, followed as `hold` says, its pipes read while it
// is followed so that it never waits on a full one; `prepare` runs in the
// child once the pipes are in place.
Trace runTraced(const std::string& cwd, const Args& args, const OpenHold& hold,
                RunResult& run, const std::function<void()>& prepare = [] {}) {
  Pipes pipes;
  pid_t pid = start(cwd, wrapped(args), [&] {
    pipes.attach();
    prepare();
    allowTracer();
    traceMe();
  });
  pipes.closeWriters();
  std::thread reader([&] { drain(pipes.out[0], pipes.err[0], run); });
  Trace trace;
  const int status = follow(pid, hold, trace);
  reader.join();
  takeStatus(status, run);
  return trace;
}

// The command that runs the tool under strace, with `expression` as its
// -e and its log written to `log`.
Command underStrace(const Args& args, const std::string& expression,
                    const std::string& log) {
  const Command strace = {"strace", "-qq", "-o", log, "-e", expression};
  return commandLine(strace, BREVLIX_BINARY, args);
}

}  // namespace

bool canHoldInWrite() {
  std::ifstream in("/proc/self/syscall");
  long number = -1;
  return in >> number && number >= 0;
}

HeldRun runHeldInWrite(const std::string& cwd, const Args& args,
                       const std::function<void()>& whileHeld, User user) {
  return runHeld(cwd, args, user, [&](int&, HeldRun&) { whileHeld(); });
}

HeldRun runClosedAfterFirstLine(const std::string& cwd, const Args& args) {
  return runHeld(cwd, args, User::kSelf, [](int& outFd, HeldRun& run) {
    run.out = firstLine(outFd);
    close(outFd);
    outFd = -1;
  });
}

HeldRun runHeldAtOpen(const std::string& cwd, const Args& args,
                      const OpenHold& hold) {
  HeldRun run;
  run.held = runTraced(cwd, args, hold, run).held;
  return run;
}

CountedRun runCountingWrites(const std::string& cwd, const Args& args) {
  CountedRun run;
  run.outputWrites = runTraced(cwd, args, {}, run).outputWrites;
  return run;
}

TracedRun runTracedIntoFailingOutput(const std::string& cwd, const Args& args,
                                     FailingOutput output) {
  TracedRun run;
  run.trace = runTraced(cwd, args, {}, run, [output] {
    if (output == FailingOutput::kClosed) {
      close(STDOUT_FILENO);
      return;
    }
    int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
  });
  return run;
}

bool canRunStrace() {
  static const bool can =
      std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return can;
}

RunResult runUnderStrace(const std::string& cwd, const Args& args,
                         const std::string& expression, const std::string& log) {
  return runPiped(cwd, underStrace(args, expression, log), [] { allowTracer(); });
}

RunResult runMergedUnderStrace(const std::string& cwd, const Args& args,
                               const std::string& expression) {
  return runPiped(cwd, underStrace(args, expression, "/dev/null"), [] {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    allowTracer();
  });
}

RunResult runOnFullDiskUnderStrace(const std::string& cwd, const Args& args,
                                   const std::string& expression) {
  return runPiped(cwd, underStrace(args, expression, "/dev/null"), [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full >= 0)
      dup2(full, STDOUT_FILENO);
    allowTracer();
  });
}

TerminalRun runHeldOnTerminal(const std::string& cwd, const Args& args,
                              const OpenHold& hold, size_t awaited) {
  constexpr auto kAwaitLimit = std::chrono::minutes(1);
  int terminal = -1;
  pid_t pid = startOnTerminal(cwd, args, &terminal, [] {
    allowTracer();
    traceMe();
  });

  std::mutex lock;
  std::condition_variable grown;
  std::string shown;
  std::thread reader([&] {
    readTerminal(terminal, [&](const char* bytes, size_t n) {
      std::lock_guard<std::mutex> held(lock);
      shown.append(bytes, n);
      grown.notify_all();
    });
  });
  TerminalRun run;
  OpenHold watched = hold;
  watched.action = [&](const std::string& name) {
    if (hold.action)
      hold.action(name);
    std::unique_lock<std::mutex> held(lock);
    // What the run wrote before it was held reaches the terminal's reader
    // through the kernel's queue, a moment later.
    grown.wait_for(held, kAwaitLimit,
                   [&] { return terminalLines(shown).size() >= awaited; });
    run.shownWhenHeld = terminalLines(shown);
  };
  Trace trace;
  follow(pid, watched, trace);
  reader.join();
  close(terminal);
  run.held = trace.held;
  run.shown = terminalLines(shown);
  return run;
}
#endif  // __linux__
