// Helpers for the tests: temporary directories, guide files, and runs of the
// built brevlix with its standard output and standard error kept apart.
#ifndef BREVLIX_TEST_UTIL_H_
#define BREVLIX_TEST_UTIL_H_

#include <string>
#include <vector>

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
};

struct RunOptions {
  // Where standard output goes instead of a pipe of its own, when not empty.
  std::string outputPath;
  // Standard error shares standard output's pipe, as with 2>&1.
  bool mergeStreams = false;
  // Standard output is a pipe that its reader has closed.
  bool closedOutput = false;
};

// Runs brevlix in `cwd` with `args` and waits for it to end. On Windows the
// streams are text: every line must end in CR LF, and comes back as "\n".
RunResult runBrevlix(const std::string& cwd, const std::vector<std::string>& args,
               const RunOptions& options = {});

#ifndef _WIN32
// Runs brevlix in `cwd` with `args` on a pseudo-terminal and returns what
// the terminal showed, both streams as they came, line ends as "\n".
std::string runOnTerminal(const std::string& cwd,
                          const std::vector<std::string>& args);
#endif

// The standard error text brevlix writes before the list.
extern const char kBanner[];

// The summary it writes after the list for `guides` guides.
std::string summary(long guides);

#endif  // BREVLIX_TEST_UTIL_H_
