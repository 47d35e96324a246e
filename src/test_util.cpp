// The test helpers that are the same on every platform; making directories
// and running brevlix are per platform (test_util-posix.cpp,
// test_util-win32.cpp).
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dosdir.h"
#include "guide_header.h"

// Builds the files that tests feed to brevlix and the text they expect back, and checks runs
// against it. Guide files come from guideHeader through writeFile; the expected streams are put
// together from this banner, summary, guideLine and notGuideLine. expectEnded and expectListedOnce
// report mismatches as non-fatal gtest failures, so a test goes on after them, while writeFile
// throws. A TempDir opens its tree to the owner before removing it, and ignores file system errors
// on the way.
const char kBanner[] =
    "\nBrevlix - Norton Guides database title reader\n"
    "Version 1.00 - released 8/26/94\n"
    "Copyright (c) The Brevlix developers. Released under the MIT License.\n";

namespace {

// Opens `dir` and every directory below it to its owner, so that those a
// test closed can be emptied.
void openToOwner(const std::filesystem::path& dir) {
  std::error_code ignored;
  // Comes before the listing, since a directory without read and search permission could not be
  // walked; if listing still fails, the iterator equals `end` and the loop is skipped.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::directory_iterator entry(dir, ignored), end;
  for (; entry != end; entry.increment(ignored)) {
    // is_directory follows symbolic links, so without the second test a link could lead the walk
    // outside the tree or round in a circle.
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
  // The max keeps resize from cutting: a title too long for the header makes the result longer
  // than kHeaderSize instead of being shortened.
  header.resize(std::max(header.size(), kHeaderSize), '\0');
  return header;
}

std::string summary(long guides) {
  if (guides == 0)
    return "\nNo NG database files found\n";
  return "\n" + std::to_string(guides) + " NG database files found\n";
}

void fillWithGuides(const std::string& dir, long count) {
  // Seven digits from the start, so names keep one length for up to 9000000 guides (G9999999.NG).
  constexpr long kFirst = 1000000;
  for (long i = 0; i < count; ++i)
    writeFile(dir + "/G" + std::to_string(kFirst + i) + ".NG", guideHeader("T"));
}

Names search(const std::string& pattern) {
  Names found;
  ffblk record;
  for (int status = findfirst(pattern.c_str(), &record, 0); status == 0;
       status = findnext(&record))
    found.push_back(record.ff_name);
  std::sort(found.begin(), found.end());
  return found;
}

std::string guideLine(const std::string& name, const std::string& title) {
  constexpr size_t kNameColumns = 12;
  std::string padded = name;
  if (padded.size() < kNameColumns)
    padded.resize(kNameColumns, ' ');
  return padded + " -> " + title + "\n";
}

std::string notGuideLine(const std::string& name) {
  return name + " is not a Norton Guides file!\n";
}

std::string sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string joined;
  for (const std::string& line : lines)
    joined += line + "\n";
  return joined;
}

Names listedNames(const std::string& out) {
  Names names;
  std::istringstream lines(out);
  // For "G1000000.NG  -> T" the arrow is found at 12, the last non-blank at or before it is at 10,
  // and substr takes 11 characters. A line without an arrow is kept whole but for trailing blanks.
  for (std::string line; std::getline(lines, line);)
    names.push_back(line.substr(0, line.find_last_not_of(' ', line.find(" -> ")) + 1));
  std::sort(names.begin(), names.end());
  return names;
}

void expectEnded(const RunResult& run, long guides) {
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, kBanner + summary(guides));
  // The expected status stops at 100: 3 guides give 3, 250 give 100.
  EXPECT_EQ(run.status, std::min(guides, 100L));
}

void expectListedOnce(const std::string& out,
                      const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) {
    size_t at = out.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << line;
    size += line.size();
  }
  // With each line found once, equal total sizes leave no room for other text.
  EXPECT_EQ(out.size(), size) << out;
}

Verdict verdictOn(const SkipReason& reason, const std::string& detail) {
  // Any value but an empty one, as the CI scripts take it.
  const char* ci = getenv("CI");
  const bool inCi = ci != nullptr && *ci != '\0';
  if (reason.kind == SkipReason::kMissing && inCi)
    return {true, reason.text + detail + "; in CI (CI set) this test must run"};
  return {false, reason.text + detail};
}
