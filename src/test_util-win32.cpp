// The test helpers that differ by platform, on Windows.
#include "test_util.h"
#include "test_util-win32.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  const std::string prefix =
      "brevlix-test-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

namespace {

// A handle that is closed at the end of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  void close() {
    if (valid())
      CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Appends `arg` to a command line, quoted as brevlix.exe splits it: in
// double quotes when it holds blanks or is empty, and never with an escape,
// since the split knows none. A double quote cannot be given at all.
void appendArgument(std::string& line, const std::string& arg) {
  if (arg.find('"') != std::string::npos)
    throw std::invalid_argument("no argument can hold a double quote: " + arg);
  if (!line.empty())
    line += ' ';
  const bool quoted =
      arg.empty() || arg.find_first_of(" \t") != std::string::npos;
  if (quoted)
    line += '"';
  line += arg;
  if (quoted)
    line += '"';
}

std::wstring wide(const std::string& text) {
  return std::filesystem::path(text).wstring();
}

std::string readAll(HANDLE pipe) {
  std::string all;
  char buffer[65536];
  DWORD n;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
    all.append(buffer, n);
  return all;
}

// Undoes the text mode's line ends, CR LF for each "\n". A "\n" without its
// CR means that the stream was not written in text mode.
std::string fromText(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      throw std::runtime_error("brevlix ended a line without CR");
    lines += text[i];
  }
  return lines;
}

// Where a run's standard error goes.
enum class Errors { kOwnPipe, kWithOutput };

// Runs `application` in `cwd` with the command line `line`, its standard
// output going to `output` when that is given, else to a pipe of its own,
// and waits for its end. `output` must be inheritable; the child alone
// holds it after.
RunResult runLine(const std::string& cwd, const std::string& application,
                  std::wstring line, Handle& output, Errors errors) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  Handle outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(outRead.out(), outWrite.out(), &inherited, 0) ||
      !CreatePipe(errRead.out(), errWrite.out(), &inherited, 0) ||
      !SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0) ||
      !SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0))
    throw std::runtime_error("cannot make pipes");
  Handle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherited,
                           OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.valid() ? output.get() : outWrite.get();
  startup.hStdError =
      errors == Errors::kWithOutput ? startup.hStdOutput : errWrite.get();

  PROCESS_INFORMATION child;
  if (!CreateProcessW(wide(application).c_str(), line.data(), nullptr,
                      nullptr, TRUE, 0, nullptr, wide(cwd).c_str(), &startup,
                      &child))
    throw std::runtime_error("cannot start " + application + ": error " +
                             std::to_string(GetLastError()));
  Handle process(child.hProcess), thread(child.hThread);
  // Only the child holds the writing ends now, so the pipes end with it.
  outWrite.close();
  errWrite.close();
  output.close();
  input.close();

  RunResult run;
  std::thread errReader([&] { run.err = readAll(errRead.get()); });
  run.out = readAll(outRead.get());
  errReader.join();
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  run.status = static_cast<int>(code);
  run.out = fromText(run.out);
  run.err = fromText(run.err);
  return run;
}

// Runs the tool in `cwd` with `args` as runLine does.
RunResult runWith(const std::string& cwd, const Args& args, Handle& output,
                  Errors errors) {
  const std::string tool = toolPath();
  std::string line;
  appendArgument(line, tool);
  for (const std::string& arg : args)
    appendArgument(line, arg);
  return runLine(cwd, tool, wide(line), output, errors);
}

}  // namespace

std::string toolPath() {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length == sizeof self)
    throw std::runtime_error("cannot find the tests' own path");
  return (std::filesystem::path(self).parent_path() / BREVLIX_BINARY).string();
}

RunResult runCommandLine(const std::string& cwd, const std::string& program,
                         const std::wstring& line) {
  Handle pipe;
  return runLine(cwd, program, line, pipe, Errors::kOwnPipe);
}

RunResult runBrevlix(const std::string& cwd, const Args& args) {
  Handle pipe;
  return runWith(cwd, args, pipe, Errors::kOwnPipe);
}

RunResult runMerged(const std::string& cwd, const Args& args) {
  Handle pipe;
  return runWith(cwd, args, pipe, Errors::kWithOutput);
}

RunResult runIntoFile(const std::string& cwd, const Args& args,
                      const std::string& path) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  Handle file(CreateFileA(path.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid())
    throw std::runtime_error("cannot open " + path);
  return runWith(cwd, args, file, Errors::kOwnPipe);
}

RunResult runIntoClosedPipe(const std::string& cwd, const Args& args) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  Handle unreadRead, unreadWrite;
  if (!CreatePipe(unreadRead.out(), unreadWrite.out(), &inherited, 0))
    throw std::runtime_error("cannot make pipes");
  unreadRead.close();
  return runWith(cwd, args, unreadWrite, Errors::kOwnPipe);
}
