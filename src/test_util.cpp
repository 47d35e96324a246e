// The test helpers that are the same on every platform; making directories
// and running brevlix are per platform (test_util-posix.cpp,
// test_util-win32.cpp).
#include "test_util.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "guide_header.h"

const char kBanner[] =
    "\nBrevlix - Norton Guides database title reader\n"
    "Version 1.00 - released 8/26/94\n"
    "Copyright (c) The Brevlix developers. Released under the MIT License.\n";

namespace {

// Opens `dir` and every directory below it to its owner, so that those a
// test closed can be emptied.
void openToOwner(const std::filesystem::path& dir) {
  std::error_code ignored;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::directory_iterator entry(dir, ignored), end;
  for (; entry != end; entry.increment(ignored)) {
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored))
      openToOwner(entry->path());
  }
}

}  // namespace

TempDir::~TempDir() {
  std::error_code ignored;
  openToOwner(path_);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

std::string guideHeader(const std::string& title,
                        const std::string& signature) {
  std::string header = signature + std::string(5, '\0') + title;
  header.resize(std::max(header.size(), kHeaderSize), '\0');
  return header;
}

std::string summary(long guides) {
  if (guides == 0)
    return "\nNo NG database files found\n";
  return "\n" + std::to_string(guides) + " NG database files found\n";
}
