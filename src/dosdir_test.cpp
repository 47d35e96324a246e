#include "dosdir.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct Split {
  std::string drive, dir, name, ext;
  int flags;
  bool operator==(const Split&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Split& s) {
  return os << "{drive '" << s.drive << "' dir '" << s.dir << "' name '"
            << s.name << "' ext '" << s.ext << "' flags " << s.flags << "}";
}

Split split(const std::string& path, const PathLimits& limits = kHostLimits) {
  std::vector<char> drive(limits.drive), dir(limits.dir), name(limits.name),
      ext(limits.ext);
  int flags = fnsplit(path.c_str(), drive.data(), dir.data(), name.data(),
                      ext.data(), limits);
  return {drive.data(), dir.data(), name.data(), ext.data(), flags};
}

struct SplitCase {
  const char* path;
  Split expected;
};

TEST(FnsplitTest, SplitsIntoDriveDirectoryNameAndExtension) {
  const SplitCase cases[] = {
      {"*.ng", {"", "", "*", ".ng", kExtension}},
      {"TOOLS", {"", "", "TOOLS", "", 0}},
      {"TOOLS.", {"", "", "TOOLS", ".", kExtension}},
      {"C:\\GUIDES\\TOOLS", {"C:", "\\GUIDES\\", "TOOLS", "", 0}},
      {"C:\\GUIDES", {"C:", "\\", "GUIDES", "", 0}},
      {"B:*", {"B:", "", "*", "", 0}},
      {"B:", {"B:", "", "", "", 0}},
      {"GUIDES\\", {"", "GUIDES\\", "", "", 0}},
      {"a/b\\c.d.ng", {"", "a/b\\", "c.d", ".ng", kExtension}},
      {"dir.x/name", {"", "dir.x/", "name", "", 0}},
      {".", {"", ".", "", "", 0}},
      {"..", {"", "..", "", "", 0}},
      {"C:sub\\..", {"C:", "sub\\..", "", "", 0}},
      {"...", {"", "", "..", ".", kExtension}},
      {".ng", {"", "", "", ".ng", kExtension}},
      {"x:y:z", {"x:", "", "y:z", "", 0}},
      {"  *.ng", {"", "", "*", ".ng", kExtension}},
      {"\t*.ng", {"", "", "\t*", ".ng", kExtension}},
      {"a b.n g", {"", "", "a b", ".n g", kExtension}},
      {"?:\\*.*", {"?:", "\\", "*", ".*", kExtension}},
      {"", {"", "", "", "", 0}},
      {"   ", {"", "", "", "", 0}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(split(c.path), c.expected) << "path '" << c.path << "'";
}

TEST(FnsplitTest, CutsPartsAtDosFigures) {
  const std::string dir75(75, 'd');
  const SplitCase cases[] = {
      {"ABCDEFGHIJ.NG", {"", "", "ABCDEFGH", ".NG", kExtension | kCut}},
      {"A.ABCDE", {"", "", "A", ".ABC", kExtension | kCut}},
      {"C:\\ABCDEFGH.NG", {"C:", "\\", "ABCDEFGH", ".NG", kExtension}},
  };
  for (const SplitCase& c : cases)
    EXPECT_EQ(split(c.path, kDosLimits), c.expected) << "path '" << c.path << "'";

  // 80 characters count: of "<75 d>/abc.ng" the last two are ignored. The
  // directory is never cut, as DOS cuts none. Leading spaces do not count.
  const Split expected = {"", dir75 + "/", "abc", ".", kExtension | kCut};
  EXPECT_EQ(split(dir75 + "/abc.ng", kDosLimits), expected);
  EXPECT_EQ(split("   " + dir75 + "/abc.ng", kDosLimits), expected);
  // All 80 characters as a directory.
  const std::string dir80 = std::string(77, 'd') + "\\..";
  EXPECT_EQ(split(dir80, kDosLimits), (Split{"", dir80, "", "", 0}));
}

TEST(FnsplitTest, CutsPartsAtHostFigures) {
  // Longer than a name buffer, within the characters that count.
  const std::string longName(kHostLimits.name + 1, 'n');
  EXPECT_EQ(split(longName + ".ng"),
            (Split{"", "", std::string(kHostLimits.name - 1, 'n'), ".ng",
                   kExtension | kCut}));
  EXPECT_EQ(split("x." + longName),
            (Split{"", "", "x", "." + std::string(kHostLimits.ext - 2, 'n'),
                   kExtension | kCut}));
  // Names a DOS buffer would cut stay whole here.
  EXPECT_EQ(split("clipper53.ng"), (Split{"", "", "clipper53", ".ng", kExtension}));

  // A path's worth of characters count: of "a/<d...>/bc.ng" only
  // "a/<d...>/b".
  const std::string dir =
      "a/" + std::string(kHostLimits.counted - 4, 'd') + "/";
  EXPECT_EQ(split(dir + "bc.ng"), (Split{"", dir, "b", "", kCut}));
  // Exactly as many characters as count: nothing is ignored.
  EXPECT_EQ(split(dir + "b"), (Split{"", dir, "b", "", 0}));
}

TEST(FnsplitTest, SkipsAbsentBuffersAndEmptiesGivenOnes) {
  char name[kHostLimits.name] = "stale";
  char ext[kHostLimits.ext] = "stale";
  EXPECT_EQ(fnsplit("C:\\dir\\", nullptr, nullptr, name, ext), 0);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(ext, "");
  EXPECT_EQ(fnsplit("C:\\dir\\x.ng", nullptr, nullptr, nullptr, nullptr),
            kExtension);
  // A part too long for its buffer is reported whether the buffer is given
  // or not.
  const std::string longName(kHostLimits.name, 'n');
  EXPECT_EQ(fnsplit(longName.c_str(), nullptr, nullptr, nullptr, nullptr), kCut);
}

struct MergeCase {
  const char *drive, *dir, *name, *ext;
  const char* expected;
};

TEST(FnmergeTest, JoinsTheGivenParts) {
  const MergeCase cases[] = {
      {"C:", "\\GUIDES\\", "TOOLS", ".ng", "C:\\GUIDES\\TOOLS.ng"},
      {"B:", "", "*", ".ng", "B:*.ng"},
      {"", "", "", ".ng", ".ng"},
      {"", ".", "", ".ng", ".\\.ng"},
      {"", "..", "", ".ng", "..\\.ng"},
      {"", "sub/", "x", ".ng", "sub/x.ng"},
      {"", "sub", "x", "", "sub\\x"},
      {nullptr, nullptr, "x", nullptr, "x"},
      {"C", nullptr, nullptr, nullptr, "C:"},
      {nullptr, "dir/", nullptr, ".ng", "dir/.ng"},
  };
  for (const MergeCase& c : cases) {
    char path[kHostLimits.path];
    EXPECT_TRUE(fnmerge(path, sizeof path, c.drive, c.dir, c.name, c.ext));
    EXPECT_STREQ(path, c.expected);
  }
}

TEST(FnmergeTest, RefusesAJoinThatDoesNotFit) {
  char path[9];
  EXPECT_TRUE(fnmerge(path, sizeof path, "C:", "\\", "ab", ".ng"));
  EXPECT_STREQ(path, "C:\\ab.ng");
  EXPECT_FALSE(fnmerge(path, sizeof path, "C:", "\\", "abc", ".ng"));
  EXPECT_STREQ(path, "");

  // Not even an empty path fits in no bytes: nothing is written.
  char none[1] = {'x'};
  EXPECT_FALSE(fnmerge(none, 0, nullptr, "", nullptr, nullptr));
  EXPECT_EQ(none[0], 'x');

}

TEST(FnmergeTest, JoinsEverySplitAtDosFiguresIntoItsBuffer) {
  // The longest joins 80 characters can make: a directory of all of them
  // that ends in "..", which gets a '\' and then ".ng" or a found name; a
  // name of 8 without extension, which gets ".ng"; a found name of 12
  // characters in place of a name of one.
  const std::string dots = "C:" + std::string(75, 'd') + "\\..";
  const std::string bare = "C:" + std::string(69, 'd') + "\\NAMENAME";
  const std::string one = "C:\\" + std::string(75, 'd') + "\\*";
  const struct {
    const std::string& spec;
    const char* found;
    size_t expected;
  } cases[] = {
      {dots, nullptr, 84}, {dots, "ABCDEFGH.NGX", 93},
      {bare, nullptr, 83}, {one, "ABCDEFGH.NGX", 91},
  };
  for (const auto& c : cases) {
    const Split parts = split(c.spec, kDosLimits);
    ASSERT_EQ(parts.flags & kCut, 0) << c.spec;
    const char* name = c.found != nullptr ? c.found : parts.name.c_str();
    const char* ext = c.found != nullptr ? nullptr : ".ng";
    char path[kDosLimits.path];
    EXPECT_TRUE(fnmerge(path, sizeof path, parts.drive.c_str(),
                        parts.dir.c_str(), name, ext)) << c.spec;
    EXPECT_EQ(strlen(path), c.expected) << c.spec;
  }
}

struct MatchCase {
  const char *name, *ext, *entry;
  bool matches;
};

TEST(MatchNameTest, MatchesNameAndExtensionPositionByPosition) {
  const MatchCase cases[] = {
      {"*", ".ng", "TOOLS.NG", true},
      {"*", ".ng", "tools.ng", true},
      {"*", ".NG", "Tools.nG", true},
      {"*", ".ng", "tools.ngx", false},
      {"*", ".ng", "tools", false},
      {"*", ".ng", "a.b.ng", true},
      {"a.b", ".ng", "A.B.NG", true},
      {"TOOLS", ".ng", "TOOLS.NG", true},
      {"TOOLS", ".ng", "TOOLSX.NG", false},
      {"TOOLS", ".ng", "TOOL.NG", false},
      {"TOOLS", ".", "TOOLS", true},
      {"TOOLS", ".", "TOOLS.", true},
      {"TOOLS", ".", "TOOLS.NG", false},
      {"T?OLS", ".ng", "TOOLS.NG", true},
      {"TOOLS?", ".ng", "TOOLS.NG", true},
      {"TOOLS??", ".ng", "TOOLS1.NG", true},
      {"TOOL?", ".ng", "TOOLS2.NG", false},
      {"??", ".ng", "x.ng", true},
      {"?", ".ng", "xy.ng", false},
      {"T*X", ".ng", "TOOLS.NG", true},
      {"*", ".*", "anything", true},
      {"*", ".*", "a.b.c", true},
      {"*", ".?", "x", true},
      {"*", ".?", "x.ab", false},
      {"*", "", "TOOLS", true},
      {"*", "", "TOOLS.NG", false},
      {"", ".ng", "x.ng", false},
      {"", ".*", "x", false},
      {"\xe9", ".ng", "\xe9.ng", true},
      {"\xe9", ".ng", "\xc9.ng", false},
      {"[a]", ".ng", "[a].ng", true},
      {"[a]", ".ng", "a.ng", false},
      // Both ends of the alphabet fold, and their neighbours do not.
      {"a", ".z", "A.Z", true},
      {"Z", ".A", "z.a", true},
      {"@", ".ng", "`.ng", false},
      {"[", ".ng", "{.ng", false},
      {"`", ".ng", "@.ng", false},
      {"{", ".ng", "[.ng", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchName(c.name, c.ext, c.entry), c.matches)
        << "pattern '" << c.name << "' '" << c.ext << "' entry '" << c.entry
        << "'";
  }
}

std::vector<std::string> search(const std::string& pattern) {
  std::vector<std::string> found;
  ffblk record;
  for (int status = findfirst(pattern.c_str(), &record, 0); status == 0;
       status = findnext(&record))
    found.push_back(record.ff_name);
  std::sort(found.begin(), found.end());
  return found;
}

using Names = std::vector<std::string>;

#ifndef _WIN32
// POSIX file systems: names that differ only by case, drives that name
// nothing, and FIFOs, links and sockets.

std::string dosForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

TEST(FindTest, FindsMatchingNamesWithoutRegardToCase) {
  TempDir dir;
  for (const char* name : {"TOOLS.NG", "tools.ng", "Other.Ng", "x.txt", "NOEXT"})
    writeFile(dir / name, "x");

  EXPECT_EQ(search(dir / "*.ng"), (Names{"Other.Ng", "TOOLS.NG", "tools.ng"}));
  EXPECT_EQ(search(dir / "TOOLS.NG"), (Names{"TOOLS.NG", "tools.ng"}));
  EXPECT_EQ(search(dir / "noext."), (Names{"NOEXT"}));
  EXPECT_EQ(search(dir / "*.*").size(), 5u);
  EXPECT_EQ(search(dir / ".ng"), Names{});
  EXPECT_EQ(search(dir / "missing/*.ng"), Names{});
}

TEST(FindTest, TurnsBackslashesAndDrivesIntoTheSystemsPath) {
  TempDir dir;
  writeFile(dir / "TOOLS.NG", "x");
  EXPECT_EQ(search(dosForm(dir / "*.ng")), (Names{"TOOLS.NG"}));
  EXPECT_EQ(search("C:" + dosForm(dir / "*.ng")), (Names{"TOOLS.NG"}));
}

TEST(FindTest, ReturnsOnlyOrdinaryVisibleFiles) {
  TempDir dir;
  writeFile(dir / "FILE.NG", "x");
  writeFile(dir / ".HIDDEN.NG", "x");
  mkdir((dir / "DIR.NG").c_str(), 0755);
  mkfifo((dir / "FIFO.NG").c_str(), 0644);
  symlink((dir / "FILE.NG").c_str(), (dir / "LINK.NG").c_str());
  symlink((dir / "DIR.NG").c_str(), (dir / "DIRLINK.NG").c_str());
  symlink((dir / "GONE").c_str(), (dir / "DANGLING.NG").c_str());
  symlink("/dev/null", (dir / "DEVICE.NG").c_str());

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir / "SOCKET.NG";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EXPECT_EQ(search(dir / "*.ng"), (Names{"FILE.NG", "LINK.NG"}));
  close(sock);
}

long openDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                       std::filesystem::directory_iterator());
}

// Wine counts no handles for GetProcessHandleCount, so the search's release
// is tested on POSIX only.
TEST(FindTest, ReleasesTheDirectoryAtTheEndAndWhenLeftEarly) {
  TempDir dir;
  writeFile(dir / "A.NG", "x");
  writeFile(dir / "B.NG", "x");
  const int before = openDescriptors();
  {
    ffblk record;
    ASSERT_EQ(findfirst((dir / "*.ng").c_str(), &record, 0), 0);
    EXPECT_GT(openDescriptors(), before);
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(search(dir / "*.ng").size(), 2u);
  EXPECT_EQ(openDescriptors(), before);
}
#endif  // !_WIN32

#ifdef BREVLIX_WRAPPED_READDIR
// The search's readdir (linked with --wrap=readdir): the system's, except
// that one entry can be given another name, as a file system that holds
// longer names than this one would give it.
struct RenamedEntry {
  std::string from, to;
  bool seen = false;
};
RenamedEntry* renamedEntry = nullptr;

}  // namespace

extern "C" dirent* __real_readdir(DIR* dir);

extern "C" dirent* __wrap_readdir(DIR* dir) {
  dirent* entry = __real_readdir(dir);
  if (entry == nullptr || renamedEntry == nullptr ||
      renamedEntry->from != entry->d_name)
    return entry;
  // The new name runs past the end of the system's dirent, as such a file
  // system's names do.
  alignas(dirent) static char renamed[offsetof(dirent, d_name) + 1024];
  const std::string& to = renamedEntry->to;
  if (to.size() >= sizeof renamed - offsetof(dirent, d_name))
    return entry;
  memcpy(renamed, entry, offsetof(dirent, d_name));
  memcpy(renamed + offsetof(dirent, d_name), to.c_str(), to.size() + 1);
  renamedEntry->seen = true;
  return reinterpret_cast<dirent*>(renamed);
}

namespace {

TEST(FindTest, PassesOverNamesTooLongToKeepWhole) {
  TempDir dir;
  // The longest name a found name holds, and one a byte longer, which
  // fills the whole buffer and leaves no room for its terminating zero.
  const std::string longest(sizeof(ffblk::ff_name) - 1, 'n');
  writeFile(dir / longest, "x");
  writeFile(dir / "LONG.NG", "x");
  writeFile(dir / "KEPT.NG", "x");
  const std::string tooLong(sizeof(ffblk::ff_name) - strlen(".NG"), 'n');
  RenamedEntry renamed{"LONG.NG", tooLong + ".NG"};
  renamedEntry = &renamed;
  const Names ng = search(dir / "*.ng");
  const Names all = search(dir / "*.*");
  renamedEntry = nullptr;
  ASSERT_TRUE(renamed.seen);
  EXPECT_EQ(ng, Names{"KEPT.NG"});
  EXPECT_EQ(all, (Names{"KEPT.NG", longest}));
}
#endif  // BREVLIX_WRAPPED_READDIR

#ifdef __linux__
// An ext4 file system whose directories record no entry types, as some
// file systems' do not, mounted from an image in a mount namespace of this
// process's own, which takes the mount away with the process whatever
// happens. `unavailable` says why there is none.
class UntypedFileSystem {
 public:
  explicit UntypedFileSystem(const TempDir& dir)
      : image_(dir / "untyped.img"), root_(dir / "mnt") {
    if (geteuid() != 0) {
      unavailable = "mounting a file system needs root";
      return;
    }
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      unavailable = "no mount namespace of our own: " +
                    std::string(strerror(errno));
      return;
    }
    constexpr std::uintmax_t kImageBytes = 4 << 20;
    writeFile(image_, "");
    std::filesystem::resize_file(image_, kImageBytes);
    std::filesystem::create_directory(root_);
    if (std::system(("mkfs.ext4 -q -F -O ^filetype " + image_ +
                     " >/dev/null 2>&1").c_str()) != 0) {
      unavailable = "mkfs.ext4 cannot make the image (e2fsprogs missing?)";
      return;
    }
    if (std::system(("mount -o loop " + image_ + " " + root_ +
                     " >/dev/null 2>&1").c_str()) != 0) {
      unavailable = "no loop device to mount the image on";
      return;
    }
    mounted_ = true;
  }
  ~UntypedFileSystem() {
    if (mounted_)
      umount2(root_.c_str(), MNT_DETACH);
  }
  UntypedFileSystem(const UntypedFileSystem&) = delete;
  UntypedFileSystem& operator=(const UntypedFileSystem&) = delete;

  std::string operator/(const std::string& name) const {
    return root_ + "/" + name;
  }

  std::string unavailable;

 private:
  std::string image_;
  std::string root_;
  bool mounted_ = false;
};

// The entry type the listing of `dir` gives for `name`.
int listedType(const std::string& dir, const std::string& name) {
  int type = -1;
  if (DIR* listing = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (name == entry->d_name)
        type = entry->d_type;
    }
    closedir(listing);
  }
  return type;
}

TEST(FindTest, StatsEntriesThatTheListingGivesNoType) {
  TempDir dir;
  UntypedFileSystem untyped(dir);
  if (!untyped.unavailable.empty())
    GTEST_SKIP() << untyped.unavailable;
  writeFile(untyped / "GUIDE.NG", "x");
  ASSERT_EQ(mkfifo((untyped / "FIFO.NG").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((untyped / "DIR.NG").c_str(), 0755), 0);
  ASSERT_EQ(symlink("GUIDE.NG", (untyped / "LINK.NG").c_str()), 0);
  ASSERT_EQ(symlink("DIR.NG", (untyped / "DIRLINK.NG").c_str()), 0);
  ASSERT_EQ(symlink("GONE.NG", (untyped / "DANGLING.NG").c_str()), 0);
  ASSERT_EQ(listedType(untyped / "", "FIFO.NG"), DT_UNKNOWN)
      << "the file system was meant to record no entry types";
  EXPECT_EQ(search(untyped / "*.ng"), (Names{"GUIDE.NG", "LINK.NG"}));
}
#endif  // __linux__

#ifdef _WIN32
// Windows: its own wildcards and its ANSI code page.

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

TEST(FindTest, PassesOverNamesTheCodePageCannotHold) {
  if (GetACP() != 1252)
    GTEST_SKIP() << "the names are chosen for the Western code page 1252";
  TempDir dir;
  writeFile(dir / "T.NG", "x");
  // An e with an acute accent, which the code page holds; a fullwidth T,
  // which the system's own conversion would turn into the T of T.NG; and a
  // Cyrillic letter, which it would turn into '?'.
  for (const wchar_t* name : {L"\x00e9.NG", L"\xff34.NG", L"\x0416.NG"})
    writeWideFile(dir, name);
  EXPECT_EQ(search(dir / "*.ng"), (Names{"T.NG", "\xe9.NG"}));
}
#endif  // _WIN32

}  // namespace
