// The test helpers that differ by platform, on POSIX systems.
#include "test_util.h"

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
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "brevlix-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

namespace {

// A run that takes longer than this has hung; the alarm ends it.
constexpr unsigned kTimeLimitSeconds = 120;

#ifdef __linux__
// The pipe size that holds a run once its list exceeds its own buffer.
constexpr int kHeldPipeSize = 4096;
#endif

// A pipe whose ends are not inherited across exec.
void makePipe(int fds[2]) {
  if (pipe(fds) != 0 || fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0 ||
      fcntl(fds[1], F_SETFD, FD_CLOEXEC) != 0)
    throw std::runtime_error("cannot make pipes");
}

// The words that BREVLIX_WRAPPER puts before every command, such as a
// memory checker and its options.
const std::vector<std::string>& wrapper() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> split;
    std::istringstream in(getenv("BREVLIX_WRAPPER") ? getenv("BREVLIX_WRAPPER")
                                                    : "");
    for (std::string word; in >> word;)
      split.push_back(word);
    return split;
  }();
  return words;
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

// The command for a run: `prefix` when given, else the wrapper's words
// unless `wrapped` is false, then the emulator's, the tool and its
// arguments.
std::vector<char*> commandLine(const std::vector<std::string>& args,
                               bool wrapped = true,
                               const char* binary = BREVLIX_BINARY,
                               const std::vector<std::string>& prefix = {}) {
  // A cross build's tool runs through the emulator that runs the tests.
  static const std::vector<std::string> emulator = [] {
    std::istringstream in(BREVLIX_EMULATOR);
    return std::vector<std::string>(std::istream_iterator<std::string>(in), {});
  }();
  std::vector<char*> argv;
  for (const std::string& word :
       !prefix.empty() ? prefix : wrapped ? wrapper() : prefix)
    argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& word : emulator)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(binary));
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: start brevlix as a shell would, with SIGPIPE at its default
// and the time limit set (an alarm outlives exec).
[[noreturn]] void execInto(const std::string& cwd, std::vector<char*>& argv) {
  signal(SIGPIPE, SIG_DFL);
  alarm(kTimeLimitSeconds);
  if (chdir(cwd.c_str()) == 0)
    execvp(argv[0], argv.data());
  _exit(127);
}

// In the child: give up root for `user`, groups included.
void dropPrivileges(const passwd* user) {
  if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 ||
      setuid(user->pw_uid) != 0)
    _exit(126);
}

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

#ifdef __linux__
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
#endif  // __linux__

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

}  // namespace

RunResult runBrevlix(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options) {
  int out[2], err[2];
  makePipe(out);
  makePipe(err);
#ifdef __linux__
  const bool hold = options.whileHeld || options.closeListAfterFirstLine;
  if (hold && fcntl(out[0], F_SETPIPE_SZ, kHeldPipeSize) < 0)
    throw std::runtime_error("cannot size the pipe");
  const bool traced = options.holdAtOpen.active() || options.countWrites;
#endif
  const passwd* user = nullptr;
  if (options.unprivileged && geteuid() == 0 &&
      (user = unprivilegedUser()) == nullptr)
    throw std::runtime_error("no unprivileged user to run as");
  // A wrapper's own files would take the place of a closed stream.
  std::vector<char*> argv =
      commandLine(args, !options.closeOutput && !options.closeError,
                  user != nullptr ? reachableBinary().c_str() : BREVLIX_BINARY,
                  options.prefix);
  int unread[2] = {-1, -1};
  if (options.closedOutput) {
    makePipe(unread);
    close(unread[0]);
  }
  std::string peakFile;
  if (options.measureMemory) {
    peakFile = (std::filesystem::temp_directory_path() / "brevlix-peak-XXXXXX").string();
    int fd = mkstemp(peakFile.data());
    if (fd < 0)
      throw std::runtime_error("cannot make a file for the memory figure");
    close(fd);
    argv.insert(argv.begin(), {const_cast<char*>(PEAK_MEMORY_BINARY),
                               peakFile.data()});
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
    if (options.closeOutput)
      close(STDOUT_FILENO);
    if (options.closeError)
      close(STDERR_FILENO);
    if (user != nullptr)
      dropPrivileges(user);
#ifdef __linux__
    if (traced || !options.prefix.empty())
      allowTracer();
    if (traced)
      traceMe();
#endif
    execInto(cwd, argv);
  }
  close(out[1]);
  close(err[1]);
  if (options.closedOutput)
    close(unread[1]);

  RunResult run;
  int outFd = out[0];
#ifdef __linux__
  if (traced) {
    // The pipes are read while the run is followed, so that it never
    // waits on a full one.
    std::thread reader([&] { drain(outFd, err[0], run); });
    Trace trace;
    const int status = follow(pid, options.holdAtOpen, trace);
    reader.join();
    takeStatus(status, run);
    run.held = trace.held;
    run.outputWrites = trace.outputWrites;
    return run;
  }
  if (hold && (run.held = waitUntilHeld(pid))) {
    if (options.whileHeld)
      options.whileHeld();
    if (options.closeListAfterFirstLine) {
      run.out = firstLine(outFd);
      close(outFd);
      outFd = -1;
    }
  }
#endif
  drain(outFd, err[0], run);
  waitFor(pid, run);
  if (options.measureMemory) {
    std::ifstream(peakFile) >> run.maxRssKb;
    unlink(peakFile.c_str());
  }
  return run;
}

bool canRunUnprivileged() {
  return geteuid() != 0 || unprivilegedUser() != nullptr;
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
template <typename Prepare>
pid_t startOnTerminal(const std::string& cwd,
                      const std::vector<std::string>& args, int* terminal,
                      Prepare prepare) {
  std::vector<char*> argv = commandLine(args);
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

std::string runOnTerminal(const std::string& cwd,
                          const std::vector<std::string>& args,
                          const std::string& locale) {
  int terminal = -1;
  pid_t pid = startOnTerminal(cwd, args, &terminal, [&] {
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", locale.c_str(), 1);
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
bool canHoldInWrite() {
  // An emulated tool's calls are the emulator's.
  if (BREVLIX_EMULATOR[0] != '\0')
    return false;
  std::ifstream in("/proc/self/syscall");
  long number = -1;
  return in >> number && number >= 0;
}

TerminalRun runHeldOnTerminal(const std::string& cwd,
                              const std::vector<std::string>& args,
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
