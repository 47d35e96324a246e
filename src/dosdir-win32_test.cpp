// Tests of the directory search on Windows: its own wildcards, its ANSI
// code page, links and other reparse points, the longest directory it
// searches, and a listing that fails before its end.
#include "dosdir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "test_util.h"

namespace {

// Creates `name`, given in the system's own characters, in `dir`.
void writeWideFile(const TempDir& dir, const std::wstring& name) {
  std::filesystem::path path = std::filesystem::path(dir.path()) / name;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

TEST(FindTest, MatchesByDosRulesNotByWindowsWildcards) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "TOOLS1.NG", "lower.ng", "TOOLS",
                           "abcdefgh.ngx", "clipper53-reference.ng"})
    writeFile(dir / name, "x");
  const Names guides = {"TOOLS.NG", "TOOLS1.NG", "clipper53-reference.ng",
                        "lower.ng"};
  // Windows's own wildcards, as Windows or wine apply them, differ in each
  // of these: "*.ng" can find abcdefgh.ngx through its short name
  // ABCDEF~1.NG, what follows a '*' is matched, and under wine '?' does not
  // match the end of a name and "*." finds every name.
  EXPECT_EQ(search(dir / "*.ng"), guides);
  EXPECT_EQ(search(dir / "*X.ng"), guides);
  EXPECT_EQ(search(dir / "TOOLS?.ng"), (Names{"TOOLS.NG", "TOOLS1.NG"}));
  EXPECT_EQ(search(dir / "*."), Names{"TOOLS"});
  EXPECT_EQ(search(dir / "tools.ng"), Names{"TOOLS.NG"});
  EXPECT_EQ(search(dir / "LOWER.NG"), Names{"lower.ng"});
}

// A name without wildcards goes to the system, which looks it up in any
// case and by short names too; the DOS rules decide what it found.
TEST(FindTest, LooksANameWithoutWildcardsUp) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "A.B.NG", "NOEXT", "abcdefghij.ng"})
    writeFile(dir / name, "x");
  EXPECT_EQ(search(dir / "tools.ng"), Names{"TOOLS.NG"});
  EXPECT_EQ(search(dir / "a.b.ng"), Names{"A.B.NG"});
  EXPECT_EQ(search(dir / "noext."), Names{"NOEXT"});
  EXPECT_EQ(search(dir / "missing.ng"), Names{});
  // By its short name the system finds abcdefghij.ng, which that name
  // does not match by the DOS rules.
  wchar_t alias[MAX_PATH];
  const std::wstring path =
      (std::filesystem::path(dir.path()) / "abcdefghij.ng").wstring();
  const DWORD length = GetShortPathNameW(path.c_str(), alias, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring shortName =
      std::filesystem::path(alias).filename().wstring();
  if (shortName != L"abcdefghij.ng") {
    EXPECT_EQ(search(dir / std::filesystem::path(shortName).string()),
              Names{});
  }
}

TEST(FindTest, PassesOverNamesTheCodePageCannotHold) {
  SKIP_UNLESS(GetACP() == 1252, kNotCodePage1252);
  TempDir dir;
  writeFile(dir / "T.NG", "x");
  // An e with an acute accent, which the code page holds; a fullwidth T,
  // which the system's own conversion would turn into the T of T.NG; and a
  // Cyrillic letter, which it would turn into '?'.
  for (const wchar_t* name : {L"\x00e9.NG", L"\xff34.NG", L"\x0416.NG"})
    writeWideFile(dir, name);
  EXPECT_EQ(search(dir / "*.ng"), (Names{"T.NG", "\xe9.NG"}));
}

TEST(FindTest, ListsSymbolicLinksToFilesAndNotToDirectories) {
  TempDir dir;
  writeFile(dir / "T.NG", "x");
  std::filesystem::create_directory(dir / "D.NG");
  // wine says it made a link and makes none.
  const auto link = [](const std::string& path, const std::string& target,
                       DWORD flags) {
    if (!CreateSymbolicLinkA(path.c_str(), target.c_str(), flags))
      return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  SKIP_UNLESS(link(dir / "LINK.NG", dir / "T.NG", 0), kNoSymbolicLinks);
  SKIP_UNLESS(link(dir / "DLINK.NG", dir / "D.NG", SYMBOLIC_LINK_FLAG_DIRECTORY),
              kNoSymbolicLinks);
  EXPECT_EQ(search(dir / "*.ng"), (Names{"LINK.NG", "T.NG"}));
}

// The search asks for the directory and "*": a directory of 258
// characters, the most that leaves room for "*" and the terminating zero
// in a path of MAX_PATH, is searched; there a name of one character and no
// extension is the only one whose path fits.
TEST(FindTest, SearchesTheLongestDirectoryThatLeavesRoomForItsPattern) {
  TempDir dir;
  constexpr size_t kLongestDirectory = kHostPathSize - 2;
  std::string deep = dir.path();
  // Parts of up to eight characters, each after its '\', and the last
  // '\' after them.
  const size_t end = kLongestDirectory - 1;
  while (deep.size() < end) {
    size_t part = std::min<size_t>(end - deep.size() - 1, 8);
    if (end - deep.size() - 1 - part == 1)
      --part;
    deep += "\\" + std::string(part, 'd');
    std::error_code error;
    std::filesystem::create_directory(deep, error);
    SKIP_UNLESS(!error, kPathTooLongHere, ": " + error.message());
  }
  deep += "\\";
  ASSERT_EQ(deep.size(), kLongestDirectory);
  HANDLE file = CreateFileA((deep + "G").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  SKIP_UNLESS(file != INVALID_HANDLE_VALUE, kPathTooLongHere);
  CloseHandle(file);
  EXPECT_EQ(search(deep + "*."), Names{"G"});
}

// The search's FindNextFileW, through its import: the system's, except
// that the call numbered `failingCall` fails with `error`.
struct FailingListing {
  int failingCall;
  DWORD error;
  int calls = 0;
};
FailingListing* failingListing = nullptr;

BOOL WINAPI failingFindNext(HANDLE handle, LPWIN32_FIND_DATAW entry);
decltype(&failingFindNext) systemFindNext = nullptr;

BOOL WINAPI failingFindNext(HANDLE handle, LPWIN32_FIND_DATAW entry) {
  if (++failingListing->calls == failingListing->failingCall) {
    SetLastError(failingListing->error);
    return FALSE;
  }
  return systemFindNext(handle, entry);
}

}  // namespace

extern "C" decltype(&FindFirstFileW) __imp_FindFirstFileW;
extern "C" decltype(&FindNextFileW) __imp_FindNextFileW;

namespace {

// The attributes and reparse tag that the search's listing gives an entry
// of the name, in place of the file's own: wine makes no reparse point.
struct Reparse {
  const wchar_t* name;
  DWORD attributes;
  DWORD tag;
  bool listed;
};
const std::vector<Reparse>* reparsed = nullptr;
decltype(&FindFirstFileW) systemFindFirst = nullptr;
decltype(&FindNextFileW) systemFindNextFile = nullptr;

void markReparsed(WIN32_FIND_DATAW* entry) {
  for (const Reparse& r : *reparsed) {
    if (wcscmp(entry->cFileName, r.name) == 0) {
      entry->dwFileAttributes = r.attributes;
      entry->dwReserved0 = r.tag;
    }
  }
}

HANDLE WINAPI reparsedFindFirst(LPCWSTR pattern, LPWIN32_FIND_DATAW entry) {
  HANDLE handle = systemFindFirst(pattern, entry);
  if (handle != INVALID_HANDLE_VALUE)
    markReparsed(entry);
  return handle;
}

BOOL WINAPI reparsedFindNext(HANDLE handle, LPWIN32_FIND_DATAW entry) {
  if (!systemFindNextFile(handle, entry))
    return FALSE;
  markReparsed(entry);
  return TRUE;
}

// Of the reparse points, links to files and files whose data lie elsewhere
// are files; links to directories, junctions and the other name
// surrogates, sockets, the Linux subsystem's special files and app
// execution aliases are not. The tag counts only for a reparse point.
// Real links are listed by the test before, where Windows makes them.
TEST(FindTest, ListsTheReparsePointsThatAreFiles) {
  constexpr DWORD kLink = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD kDirectoryLink = kLink | FILE_ATTRIBUTE_DIRECTORY;
  const std::vector<Reparse> entries = {
      {L"LINK.NG", kLink, IO_REPARSE_TAG_SYMLINK, true},
      {L"RO-LINK.NG", kLink | FILE_ATTRIBUTE_READONLY, IO_REPARSE_TAG_SYMLINK,
       true},
      {L"HID-LINK.NG", kLink | FILE_ATTRIBUTE_HIDDEN, IO_REPARSE_TAG_SYMLINK,
       false},
      {L"DIRLINK.NG", kDirectoryLink, IO_REPARSE_TAG_SYMLINK, false},
      {L"DEDUP.NG", kLink, IO_REPARSE_TAG_DEDUP, true},
      {L"CLOUD.NG", kLink, IO_REPARSE_TAG_CLOUD_1, true},
      {L"JUNCTION.NG", kLink, IO_REPARSE_TAG_MOUNT_POINT, false},
      {L"OTHER-LINK.NG", kLink, 0xa0000099, false},  // a name surrogate
      {L"SOCKET.NG", kLink, IO_REPARSE_TAG_AF_UNIX, false},
      {L"FIFO.NG", kLink, 0x80000024, false},
      {L"CHAR.NG", kLink, 0x80000025, false},
      {L"BLOCK.NG", kLink, 0x80000026, false},
      {L"ALIAS.NG", kLink, IO_REPARSE_TAG_APPEXECLINK, false},
      {L"PLAIN.NG", FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_AF_UNIX, true},
  };
  TempDir dir;
  Names listed;
  for (const Reparse& entry : entries) {
    const std::string name = std::filesystem::path(entry.name).string();
    writeFile(dir / name, "x");
    if (entry.listed)
      listed.push_back(name);
  }
  std::sort(listed.begin(), listed.end());

  reparsed = &entries;
  systemFindFirst = __imp_FindFirstFileW;
  systemFindNextFile = __imp_FindNextFileW;
  __imp_FindFirstFileW = reparsedFindFirst;
  __imp_FindNextFileW = reparsedFindNext;
  const Names found = search(dir / "*.ng");
  // A name without wildcards is looked up, not listed.
  std::vector<Names> lookedUp;
  for (const Reparse& entry : entries)
    lookedUp.push_back(search(dir / std::filesystem::path(entry.name).string()));
  __imp_FindFirstFileW = systemFindFirst;
  __imp_FindNextFileW = systemFindNextFile;
  reparsed = nullptr;

  EXPECT_EQ(found, listed);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string name = std::filesystem::path(entries[i].name).string();
    EXPECT_EQ(lookedUp[i], entries[i].listed ? Names{name} : Names{}) << name;
  }
}

// Every reason but the end of the listing is a directory that cannot be
// read to its end, ERROR_FILE_NOT_FOUND too, which a listing can give when
// its directory goes away during the search.
TEST(FindTest, ReportsAListingThatFailsBeforeItsEnd) {
  TempDir dir;
  for (const char* name : {"A.NG", "B.NG", "C.NG", "D.NG"})
    writeFile(dir / name, "x");
  const struct {
    DWORD error;
    int expectedError;
  } cases[] = {
      {ERROR_NO_MORE_FILES, 0},
      {ERROR_FILE_NOT_FOUND, EIO},
      {ERROR_ACCESS_DENIED, EIO},
      {ERROR_NETNAME_DELETED, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The third call is past ".", "..", and the first files, whatever the
    // order.
    FailingListing failing{3, c.error};
    failingListing = &failing;
    systemFindNext = __imp_FindNextFileW;
    __imp_FindNextFileW = failingFindNext;
    ffblk record;
    int found = 0;
    for (int status = findfirst((dir / "*.ng").c_str(), &record, 0);
         status == 0; status = findnext(&record))
      ++found;
    __imp_FindNextFileW = systemFindNext;
    failingListing = nullptr;
    EXPECT_LT(found, 4);
    EXPECT_EQ(record.ff_error, c.expectedError);
  }
}

}  // namespace
