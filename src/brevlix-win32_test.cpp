// End-to-end tests on Windows: the command line as cmd.exe passes it,
// native drives and separators, attributes, device names and sharing, and a
// pipe closed with no SIGPIPE.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_util.h"
#include "test_util-win32.h"

namespace {

std::string withSeparator(std::string path, char separator) {
  std::replace(path.begin(), path.end(), separator == '/' ? '\\' : '/',
               separator);
  return path;
}

// Runs the command `typed` in a batch file of cmd.exe in `cwd`, so that the
// program gets the command line as typed.
RunResult runTypedCommand(const std::string& cwd, const std::string& typed) {
  TempDir batchDir;
  const std::string batch = batchDir / "RUN.BAT";
  writeFile(batch, "@" + typed + "\r\n");
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  if (length == 0 || length >= sizeof system)
    throw std::runtime_error("cannot find the system's directory");
  const std::string cmd = std::string(system) + "\\cmd.exe";
  return runCommandLine(cwd, cmd, L"cmd /d /c " +
                        std::filesystem::path(batch).wstring());
}

// What a command line splits into decides what is found; the program's
// own path is quoted, as it holds a blank.
TEST(WindowsCommandLineTest, SplitsWhatCmdPassesAsDosDoes) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SUB");
  std::filesystem::create_directory(dir / "My Guides");
  writeFile(dir / "SUB/Y.NG", guideHeader("y"));
  writeFile(dir / "My Guides/A.NG", guideHeader("a"));
  writeFile(dir / "My Guides/B.NG", guideHeader("b"));
  writeFile(dir / "X.NG", guideHeader("x"));
  TempDir tools;
  std::filesystem::create_directory(tools / "My Tools");
  const std::string program =
      withSeparator(tools / "My Tools/brevlix.exe", '\\');
  std::filesystem::copy_file(toolPath(), program);
  const std::string full =
      withSeparator(std::filesystem::absolute(dir.path()).string(), '\\');

  const std::string a = guideLine("A.NG", "a");
  const std::string b = guideLine("B.NG", "b");
  const std::string x = guideLine("X.NG", "x");
  const std::string y = guideLine("Y.NG", "y");
  const struct {
    std::string tail;
    std::string lines;  // sorted
  } cases[] = {
      // A backslash before the closing quote is the directory's own.
      {R"("SUB\"Y)", y},
      {"\"" + full + R"(\My Guides\"*)", a + b},
      {R"("My Guides\"A X)", a + x},
      // Quotes in the middle of an argument.
      {R"(SUB"\"Y)", y},
      {R"("My "Guides\*)", a + b},
      {R"("My"" Guides\*")", a + b},
      // An empty argument is one all the same: no default "*.ng".
      {R"("")", ""},
      {R"("" X)", x},
      // A quote left open runs to the end of the line.
      {R"("SUB\Y)", y},
      {R"(X "My Guides\*)", a + b + x},
      {R"("My Guides\"B")", b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed '" + c.tail + "'");
    RunResult run =
        runTypedCommand(dir.path(), "\"" + program + "\" " + c.tail);
    EXPECT_EQ(sortedLines(run.out), c.lines);
    expectEnded(run, std::count(c.lines.begin(), c.lines.end(), '\n'));
  }
}

// An argument reaches the search in the ANSI code page, or not at all when
// that cannot hold it: converted by the system's rule, a Cyrillic letter
// would be '?' and a fullwidth X an X, and each would find X.NG.
TEST(WindowsCommandLineTest, PassesOnlyArgumentsTheCodePageHolds) {
  SKIP_UNLESS(GetACP() == 1252, kNotCodePage1252);
  TempDir dir;
  writeFile(dir / "X.NG", guideHeader("x"));
  writeFile(dir / "caf\xe9.ng", guideHeader("cafe"));
  const std::wstring program = std::filesystem::path(toolPath()).wstring();
  const struct {
    std::wstring arguments;
    std::string lines;
  } cases[] = {
      {L"caf\x00e9", guideLine("caf\xe9.ng", "cafe")},
      {L"\x0416", ""},
      {L"\xff38", ""},
      {L"\x0416 X", guideLine("X.NG", "x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.arguments).string());
    RunResult run = runCommandLine(dir.path(), toolPath(),
                                   L"\"" + program + L"\" " + c.arguments);
    EXPECT_EQ(run.out, c.lines);
    expectEnded(run, c.lines.empty() ? 0 : 1);
  }
}

TEST(WindowsTest, FindsFilesThroughDrivesAndRelativePaths) {
  TempDir dir;
  std::filesystem::create_directory(dir / "GUIDES");
  writeFile(dir / "GUIDES/TOOLS.NG", guideHeader("Tools"));
  writeFile(dir / "GUIDES/lower.ng", guideHeader("Lower"));
  writeFile(dir / "TOP.NG", guideHeader("Top"));
  const std::string full =
      withSeparator(std::filesystem::absolute(dir.path()).string(), '\\');
  ASSERT_EQ(full[1], ':');
  const std::string drive = full.substr(0, 2);
  std::string lowerFull = full;
  std::transform(lowerFull.begin(), lowerFull.end(), lowerFull.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  const std::string name = std::filesystem::path(full).filename().string();

  const std::string tools = guideLine("TOOLS.NG", "Tools");
  const std::string lower = guideLine("lower.ng", "Lower");
  const std::string top = guideLine("TOP.NG", "Top");
  const struct {
    std::string spec;
    std::string lines;  // sorted
  } cases[] = {
      {full + "\\GUIDES\\tools", tools},
      {withSeparator(full, '/') + "/GUIDES/*.NG", tools + lower},
      {lowerFull + "\\guides\\LOWER", lower},
      {"GUIDES\\tools", tools},
      {"GUIDES/*", tools + lower},
      {".\\GUIDES\\..\\GUIDES\\lower", lower},
      {"..\\" + name + "\\top", top},
      // A drive without a directory is that drive's current directory.
      {drive + "GUIDES\\tools", tools},
      {drive + "*", top},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("spec '" + c.spec + "'");
    RunResult run = runBrevlix(dir.path(), {c.spec});
    EXPECT_EQ(sortedLines(run.out), c.lines);
    expectEnded(run, std::count(c.lines.begin(), c.lines.end(), '\n'));
  }
}

TEST(WindowsTest, ListsOnlyOrdinaryFilesUnderTheirLongNames) {
  TempDir dir;
  writeFile(dir / "GUIDE.NG", guideHeader("guide"));
  writeFile(dir / "clipper53-reference.ng", guideHeader("long"));
  std::filesystem::create_directory(dir / "DIR.NG");
  const struct {
    const char* name;
    DWORD attributes;
  } marked[] = {
      {"READONLY.NG", FILE_ATTRIBUTE_READONLY},
      {"ARCHIVE.NG", FILE_ATTRIBUTE_ARCHIVE},
      {"HIDDEN.NG", FILE_ATTRIBUTE_HIDDEN},
      {"SYSTEM.NG", FILE_ATTRIBUTE_SYSTEM},
      {"BOTH.NG", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  for (const auto& m : marked) {
    writeFile(dir / m.name, guideHeader(m.name));
    ASSERT_TRUE(SetFileAttributesA((dir / m.name).c_str(), m.attributes));
  }
  RunResult run = runBrevlix(dir.path(), {});
  EXPECT_EQ(sortedLines(run.out),
            guideLine("ARCHIVE.NG", "ARCHIVE.NG") + guideLine("GUIDE.NG", "guide") +
                guideLine("READONLY.NG", "READONLY.NG") +
                guideLine("clipper53-reference.ng", "long"));
  expectEnded(run, 4);
  // A read-only file cannot be removed with the directory.
  SetFileAttributesA((dir / "READONLY.NG").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsTest, PassesOverFilesHeldWithoutSharing) {
  TempDir dir;
  writeFile(dir / "HELD.NG", guideHeader("Held"));
  HANDLE held = CreateFileA((dir / "HELD.NG").c_str(), GENERIC_READ, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  RunResult run = runBrevlix(dir.path(), {});
  CloseHandle(held);
  EXPECT_EQ(run.out, "");
  expectEnded(run, 0);
}

TEST(WindowsTest, ReportsAClosedPipeAsAListThatCannotBeWritten) {
  // There is no SIGPIPE here: the write fails as on a full disk, and the C
  // run time names its own reason.
  TempDir dir;
  writeFile(dir / "G.NG", guideHeader("G"));
  RunResult run = runIntoClosedPipe(dir.path(), {});
  const std::string report = "brevlix: cannot write the list: ";
  const std::string tail = summary(1);
  ASSERT_GT(run.err.size(), strlen(kBanner) + report.size() + tail.size());
  const std::string between = run.err.substr(
      strlen(kBanner), run.err.size() - strlen(kBanner) - tail.size());
  EXPECT_EQ(run.err, kBanner + between + tail);
  EXPECT_EQ(between.compare(0, report.size(), report), 0) << between;
  EXPECT_EQ(std::count(between.begin(), between.end(), '\n'), 1) << between;
  EXPECT_EQ(run.status, 255);
}

// The first write of the list that fails ends the run: the files after it
// in the directory and those of the specifications that follow are not
// read, so the summary counts fewer guides than there are, and as many as
// with the directory alone.
TEST(WindowsTest, ReadsNoFurtherFileOnceAWriteOfTheListFails) {
  // Lines of 118 bytes: the first block of 64 KiB fails before the end.
  constexpr long kGuides = 600;
  const std::string title(100, 't');
  TempDir dir;
  for (long i = 0; i < kGuides; ++i)
    writeFile(dir / ("G" + std::to_string(1000 + i) + ".NG"), guideHeader(title));
  std::filesystem::create_directory(dir / "SUB");
  writeFile(dir / "SUB/LATER.NG", guideHeader("later"));
  RunResult run = runIntoClosedPipe(dir.path(), {"*", "SUB\\*"});
  EXPECT_EQ(run.status, 255);
  const std::string report = "brevlix: cannot write the list: ";
  const size_t summaryStart = run.err.rfind("\n\n");
  ASSERT_NE(summaryStart, std::string::npos) << run.err;
  const long read = std::strtol(run.err.c_str() + summaryStart + 2, nullptr, 10);
  EXPECT_GT(read, 0);
  EXPECT_LT(read, kGuides);
  const std::string between = run.err.substr(
      strlen(kBanner), summaryStart + 1 - strlen(kBanner));
  EXPECT_EQ(run.err, kBanner + between + summary(read));
  EXPECT_EQ(between.compare(0, report.size(), report), 0) << between;
  EXPECT_EQ(run.err, runIntoClosedPipe(dir.path(), {"*"}).err);
}

// The path of `name` in `dir` in the system's own form, which names a file
// exactly as given: no device name, trailing dot or space is read into it.
std::wstring systemPath(const TempDir& dir, const std::string& name) {
  std::filesystem::path path = std::filesystem::absolute(dir / name);
  return L"\\\\?\\" + path.make_preferred().wstring();
}

void writeSystemFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), bytes.size(), &written, nullptr);
  CloseHandle(file);
}

TEST(WindowsTest, NeverReadsADeviceForAFileOfItsName) {
  TempDir dir;
  const std::wstring path = systemPath(dir, "NUL.ng");
  writeSystemFile(path, guideHeader("nul"));

  // NUL.ng opens the device NUL, which reads as empty; where the system
  // gives the file instead, its title shows.
  RunResult run = runBrevlix(dir.path(), {});
  DeleteFileW(path.c_str());
  if (run.out.empty()) {
    expectEnded(run, 0);
  } else {
    EXPECT_EQ(run.out, guideLine("NUL.ng", "nul"));
    expectEnded(run, 1);
  }
}

TEST(WindowsTest, PassesOverNamesEndingInADotOrASpace) {
  TempDir dir;
  writeFile(dir / "T.NG", guideHeader("T"));
  // Opened by a path of the usual form, each would open T.NG.
  const std::wstring paths[] = {systemPath(dir, "T.NG."),
                                systemPath(dir, "T.NG "),
                                systemPath(dir, "T.NG. .")};
  for (const std::wstring& path : paths)
    writeSystemFile(path, guideHeader("not T"));
  RunResult run = runBrevlix(dir.path(), {"*.*"});
  for (const std::wstring& path : paths)
    DeleteFileW(path.c_str());
  EXPECT_EQ(run.out, guideLine("T.NG", "T"));
  expectEnded(run, 1);
}

}  // namespace
