// Helpers for the tests on every platform: temporary directories, guide
// files, runs of the built brevlix with its standard output and standard
// error kept apart, what a run is expected to give, and why a test that
// cannot run here skips. The ways of running that only some systems have
// are in test_util-posix.h and test_util-linux.h.
#ifndef BREVLIX_TEST_UTIL_H_
#define BREVLIX_TEST_UTIL_H_

#include <string>
#include <vector>

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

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

// Fills `dir` with `count` guides titled "T", with names of one length
// ("G1000000.NG" on), so that each line of their list is as long.
void fillWithGuides(const std::string& dir, long count);

// The names that findfirst and findnext give for `pattern`, sorted. As in a
// run, a directory searched again is kept as it was then (on POSIX
// systems), for as long as the test program runs.
Names search(const std::string& pattern);

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // the exit status, or -1 when a signal ended the run
  int signal = 0;   // the signal that ended the run, or 0
};

// Runs brevlix in `cwd` with `args` and waits for it to end. On Windows the
// streams are text: every line must end in CR LF, and comes back as "\n".
// On POSIX systems the words of the environment variable BREVLIX_WRAPPER,
// when set, go before the command (a memory checker, for one), and a run
// that hangs is ended by SIGALRM.
RunResult runBrevlix(const std::string& cwd, const Args& args);

// As runBrevlix, with standard error sharing standard output's pipe, as
// with 2>&1; RunResult::err stays empty.
RunResult runMerged(const std::string& cwd, const Args& args);

// As runBrevlix, with standard output going to the file at `path`.
RunResult runIntoFile(const std::string& cwd, const Args& args,
                      const std::string& path);

// As runBrevlix, with standard output a pipe that its reader has closed.
RunResult runIntoClosedPipe(const std::string& cwd, const Args& args);

// The standard error text brevlix writes before the list.
extern const char kBanner[];

// The summary it writes after the list for `guides` guides.
std::string summary(long guides);

// The line the list gives for a guide, its name padded to twelve columns.
std::string guideLine(const std::string& name, const std::string& title);

// The line the list gives for a found file that is no guide.
std::string notGuideLine(const std::string& name);

// The lines of `text` sorted, each ending in "\n".
std::string sortedLines(const std::string& text);

// The names of the guides that the list `out` gives, sorted.
Names listedNames(const std::string& out);

// The run ended by itself, with the banner, the summary and the status of
// `guides` guides.
void expectEnded(const RunResult& run, long guides);

// The list `out` holds each of `lines` once and nothing else, in any order.
void expectListedOnce(const std::string& out, const std::vector<std::string>& lines);

// Why a test cannot run here. Something this machine lacks (a tool, a
// locale, a user, a kernel facility) fails the test in CI, so that a green
// run there means the test ran; a condition of the run itself (its user,
// the system's code page) skips it wherever it is.
struct SkipReason {
  enum Kind { kMissing, kCondition } kind;
  const char* text;
};

inline constexpr SkipReason kNoUtf8Locale = {
    SkipReason::kMissing, "this system has no locale C.UTF-8"};
inline constexpr SkipReason kNoUnprivilegedUser = {
    SkipReason::kMissing,
    "running as root with no unprivileged user to drop to, so permission "
    "bits cannot stop a read"};
inline constexpr SkipReason kCannotHoldInWrite = {
    SkipReason::kMissing,
    "/proc/PID/syscall cannot be read here, and a run cannot be held "
    "without it"};
inline constexpr SkipReason kCannotTrace = {
    SkipReason::kMissing, "runs cannot be traced here (ptrace, Linux 5.3)"};
inline constexpr SkipReason kNoStrace = {
    SkipReason::kMissing,
    "strace cannot run here (not installed, or ptrace is not allowed)"};
inline constexpr SkipReason kNoMountNamespace = {
    SkipReason::kMissing, "no mount namespace of our own"};
inline constexpr SkipReason kNoMkfs = {
    SkipReason::kMissing,
    "mkfs.ext4 cannot make the image (e2fsprogs missing?)"};
inline constexpr SkipReason kNoLoopDevice = {
    SkipReason::kMissing, "no loop device to mount the image on"};
inline constexpr SkipReason kNoCp437Conversion = {
    SkipReason::kMissing, "this C library's iconv has no CP437"};
inline constexpr SkipReason kNoPython = {
    SkipReason::kMissing, "python3 does not run here"};
inline constexpr SkipReason kNoSymbolicLinks = {
    SkipReason::kCondition,
    "symbolic links cannot be made here: wine makes none, Windows only in "
    "developer mode or with the privilege for them"};
inline constexpr SkipReason kPathTooLongHere = {
    SkipReason::kMissing,
    "this system makes no path as long as MAX_PATH"};
inline constexpr SkipReason kRootReadsAnyFile = {
    SkipReason::kCondition, "permission bits do not stop root from reading"};
inline constexpr SkipReason kMountNeedsRoot = {
    SkipReason::kCondition, "mounting a file system needs root"};
inline constexpr SkipReason kUnderEmulator = {
    SkipReason::kCondition,
    "the tool runs under an emulator, whose calls a trace or a hold would "
    "follow"};
inline constexpr SkipReason kEmulatorsMemory = {
    SkipReason::kCondition, "the memory measured would be the emulator's"};
inline constexpr SkipReason kWrappersMemory = {
    SkipReason::kCondition,
    "the memory measured would be BREVLIX_WRAPPER's, which under memcheck "
    "grows with the threads that reading ahead starts"};
inline constexpr SkipReason kConvertersUnderEmulator = {
    SkipReason::kCondition,
    "the tests run under an emulator, where a static C library's iconv "
    "would load another machine's converters"};
inline constexpr SkipReason kOtherUnicodeVersion = {
    SkipReason::kCondition, "another version of Unicode than the table's"};
inline constexpr SkipReason kNotCodePage1252 = {
    SkipReason::kCondition,
    "the names are chosen for the Western code page 1252"};

// What becomes of a test that cannot run for `reason`, `detail` added: in
// CI, where the environment variable CI is set, a test that lacks
// something fails; otherwise it skips, saying why.
struct Verdict {
  bool fails;
  std::string why;
};
Verdict verdictOn(const SkipReason& reason, const std::string& detail = "");

// Ends the test unless `available` holds: skipped, or failed as verdictOn
// says, for the reason (and detail) given.
#define SKIP_UNLESS(available, ...)                     \
  do {                                                  \
    if (!(available)) {                                 \
      const Verdict verdict = verdictOn(__VA_ARGS__);   \
      if (verdict.fails)                                \
        GTEST_FAIL() << verdict.why;                    \
      GTEST_SKIP() << verdict.why;                      \
    }                                                   \
  } while (0)

#endif  // BREVLIX_TEST_UTIL_H_
