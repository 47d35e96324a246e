// Tests of the directory search on Linux: entries with names longer than
// this file system holds, given through a readdir of the tests' own
// (linked with --wrap=readdir), and a file system whose listing gives no
// entry types.
#include "dosdir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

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

// An ext4 file system whose directories record no entry types, as some
// file systems' do not, mounted from an image in a mount namespace of this
// process's own, which takes the mount away with the process whatever
// happens. `unavailable` says why there is none, with `detail`.
class UntypedFileSystem {
 public:
  explicit UntypedFileSystem(const TempDir& dir)
      : image_(dir / "untyped.img"), root_(dir / "mnt") {
    if (geteuid() != 0) {
      unavailable = &kMountNeedsRoot;
      return;
    }
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      unavailable = &kNoMountNamespace;
      detail = std::string(": ") + strerror(errno);
      return;
    }
    constexpr std::uintmax_t kImageBytes = 4 << 20;
    writeFile(image_, "");
    std::filesystem::resize_file(image_, kImageBytes);
    std::filesystem::create_directory(root_);
    if (std::system(("mkfs.ext4 -q -F -O ^filetype " + image_ +
                     " >/dev/null 2>&1").c_str()) != 0) {
      unavailable = &kNoMkfs;
      return;
    }
    if (std::system(("mount -o loop " + image_ + " " + root_ +
                     " >/dev/null 2>&1").c_str()) != 0) {
      unavailable = &kNoLoopDevice;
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

  const SkipReason* unavailable = nullptr;
  std::string detail;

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
  SKIP_UNLESS(untyped.unavailable == nullptr, *untyped.unavailable,
              untyped.detail);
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

}  // namespace
