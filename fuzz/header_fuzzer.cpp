// Fuzzes the reading of a guide header: any bytes as a file's content,
// found by a search and read through the same calls that brevlix uses, then
// judged and titled as brevlix does it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dosdir.h"
#include "fuzz_check.h"
#include "guide_header.h"

namespace {

// Bytes the buffers hold before a read, so that bytes no read filled show.
constexpr char kStale = '#';

// A file in a directory of its own, written again for every input and
// found by a search, as brevlix finds the files it reads.
struct FoundFile {
  std::string dir = makeDirectory();
  std::string path = dir + "/G";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

  FoundFile(const FoundFile&) = delete;
  FoundFile& operator=(const FoundFile&) = delete;
  FoundFile() = default;
  ~FoundFile() {
    close(fd);
    unlink(path.c_str());
    rmdir(dir.c_str());
  }

  static std::string makeDirectory() {
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") +
                      "/brevlix-fuzz-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
    return dir;
  }

  void fill(const uint8_t* data, size_t size) {
    FUZZ_CHECK(fd >= 0 && ftruncate(fd, 0) == 0);
    for (size_t done = 0; done < size;) {
      ssize_t n = pwrite(fd, data + done, size - done, done);
      FUZZ_CHECK(n > 0);
      done += n;
    }
  }
};

bool referenceGuide(const std::string& content) {
  const std::string start = content.substr(0, 3);
  return start == std::string("NG\0", 3) || start == std::string("EH\0", 3);
}

// The title field's bytes replace the leading bytes of "<UNTITLED>" and its
// zero; the title ends at the first zero byte of what is defined.
std::string referenceTitle(const std::string& content) {
  constexpr size_t kOffset = 8, kField = 128;
  std::string defined("<UNTITLED>", 11);
  const std::string field =
      content.size() > kOffset ? content.substr(kOffset, kField) : "";
  defined.resize(std::max(defined.size(), field.size()));
  defined.replace(0, field.size(), field);
  return defined.substr(0, defined.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FoundFile file;
  file.fill(data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);

  ffblk record;
  FUZZ_CHECK(findfirst(file.path.c_str(), &record, 0) == 0);
  char header[kHeaderSize];
  memset(header, kStale, sizeof header);
  ssize_t length =
      readFoundFile(record, file.path.c_str(), header, sizeof header);
  FUZZ_CHECK(length == static_cast<ssize_t>(std::min(size, kHeaderSize)));

  const bool guide = isGuide(header, length);
  FUZZ_CHECK(guide == referenceGuide(content));
  if (!guide)
    return 0;

  char title[kTitleSize];
  memset(title, kStale, sizeof title);
  const size_t titleLength = titleOf(header, length, title);
  FUZZ_CHECK(titleLength <= kTitleSize);
  FUZZ_CHECK(memchr(title, '\0', titleLength) == nullptr);
  FUZZ_CHECK(std::string(title, titleLength) == referenceTitle(content));
  return 0;
}
