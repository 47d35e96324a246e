// End-to-end tests on Windows: native drives and separators, attributes,
// device names and sharing, and a pipe closed with no SIGPIPE.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

std::string withSeparator(std::string path, char separator) {
  std::replace(path.begin(), path.end(), separator == '/' ? '\\' : '/',
               separator);
  return path;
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
