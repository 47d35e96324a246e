// Fuzzes fnsplit and fnmerge with any byte string as a path, at DOS's
// figures and at this platform's. Every buffer is a heap block of exactly
// its size, so that AddressSanitizer stops any write past it.
//
// Input: one byte of choices, one byte that sets the join's buffer size
// near the joined path's length, then the path (up to its first zero byte).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dosdir.h"
#include "fuzz_check.h"

namespace {

// Bytes a buffer holds before a call, so that a missing terminator shows.
constexpr char kStale = 'J';

bool isSeparator(char c) { return c == '\\' || c == '/'; }

struct Parts {
  std::string drive, dir, name, ext;
  int flags = 0;
};

// A heap block of exactly `size` bytes, even of none, filled with kStale.
std::unique_ptr<char[]> block(size_t size) {
  std::unique_ptr<char[]> bytes(new char[size]);
  memset(bytes.get(), kStale, size);
  return bytes;
}

// A buffer for one part, or none.
struct Buffer {
  size_t size;
  bool given;
  std::unique_ptr<char[]> bytes = block(size);

  char* data() { return given ? bytes.get() : nullptr; }

  // The text it holds, after checking that it ends within the buffer.
  std::string text() const {
    FUZZ_CHECK(memchr(bytes.get(), '\0', size) != nullptr);
    return bytes.get();
  }
};

// Splits `path`; bit i of `absent` leaves out buffer i (drive, directory,
// name, extension). The parts of absent buffers come back empty.
Parts split(const std::string& path, const PathLimits& limits,
            unsigned absent = 0) {
  Buffer drive{limits.drive, !(absent & 1)}, dir{limits.dir, !(absent & 2)},
      name{limits.name, !(absent & 4)}, ext{limits.ext, !(absent & 8)};
  Parts parts;
  parts.flags = fnsplit(path.c_str(), drive.data(), dir.data(), name.data(),
                        ext.data(), limits);
  if (drive.given)
    parts.drive = drive.text();
  if (dir.given)
    parts.dir = dir.text();
  if (name.given)
    parts.name = name.text();
  if (ext.given)
    parts.ext = ext.text();
  return parts;
}

// The join, written here from its rules.
std::string joined(const char* drive, const char* dir, const char* name,
                   const char* ext) {
  std::string path;
  if (drive != nullptr && *drive != '\0')
    path += std::string(1, drive[0]) + ":";
  if (dir != nullptr && *dir != '\0') {
    path += dir;
    if (!isSeparator(path.back()))
      path += '\\';
  }
  if (name != nullptr)
    path += name;
  if (ext != nullptr)
    path += ext;
  return path;
}

const char* given(const std::string& part, bool absent) {
  return absent ? nullptr : part.c_str();
}

void checkSplit(const std::string& path, const PathLimits& limits,
                const Parts& parts) {
  FUZZ_CHECK(parts.drive.size() < limits.drive);
  FUZZ_CHECK(parts.dir.size() < limits.dir);
  FUZZ_CHECK(parts.name.size() < limits.name);
  FUZZ_CHECK(parts.ext.size() < limits.ext);
  FUZZ_CHECK((parts.flags & ~(kExtension | kCut)) == 0);
  FUZZ_CHECK(((parts.flags & kExtension) != 0) == !parts.ext.empty());

  // The parts are the path, piece by piece, exactly when nothing of it was
  // ignored or cut.
  size_t start = std::min(path.find_first_not_of(' '), path.size());
  FUZZ_CHECK(((parts.flags & kCut) == 0) ==
             (parts.drive + parts.dir + parts.name + parts.ext ==
              path.substr(start)));
}

// Splitting the join of the parts gives the same parts, where the join
// fits. A directory without a final separator (".", "..", or one that was
// cut) gets a '\' from the join, which the split keeps as far as it fits
// its buffer and the characters that count.
void checkRoundTrip(const PathLimits& limits, const Parts& parts) {
  std::unique_ptr<char[]> path = block(limits.path);
  if (!fnmerge(path.get(), limits.path, parts.drive.c_str(),
               parts.dir.c_str(), parts.name.c_str(), parts.ext.c_str()))
    return;
  Parts again = split(path.get(), limits);
  std::string dir = parts.dir;
  if (!dir.empty() && !isSeparator(dir.back()))
    dir = (dir + '\\').substr(
        0, std::min(limits.dir - 1, limits.counted - parts.drive.size()));
  FUZZ_CHECK(again.drive == parts.drive);
  FUZZ_CHECK(again.dir == dir);
  FUZZ_CHECK(again.name == parts.name);
  FUZZ_CHECK(again.ext == parts.ext);
  FUZZ_CHECK((again.flags & kExtension) == (parts.flags & kExtension));
}

// At DOS's figures every split joins into a path buffer, as the search
// pattern, ".ng" supplied, and as a file path with the longest found name:
// the DOS build skips no specification.
void checkDosJoinsFit(const Parts& parts) {
  const char* ext = parts.flags & kExtension ? parts.ext.c_str() : ".ng";
  FUZZ_CHECK(joined(parts.drive.c_str(), parts.dir.c_str(), parts.name.c_str(),
                    ext).size() < kDosLimits.path);
  FUZZ_CHECK(joined(parts.drive.c_str(), parts.dir.c_str(), "ABCDEFGH.NGX",
                    nullptr).size() < kDosLimits.path);
}

// A join into a buffer of `offset` bytes more than the joined path's length
// writes the whole path and its zero, or nothing but an empty string, and
// never past the buffer.
void checkJoin(const Parts& parts, unsigned absent, int offset) {
  const char* drive = given(parts.drive, absent & 1);
  const char* dir = given(parts.dir, absent & 2);
  const char* name = given(parts.name, absent & 4);
  const char* ext = given(parts.ext, absent & 8);
  std::string expected = joined(drive, dir, name, ext);
  const size_t size = std::max<long>(0, long(expected.size()) + offset);

  std::unique_ptr<char[]> path = block(size);
  bool fits = fnmerge(path.get(), size, drive, dir, name, ext);
  FUZZ_CHECK(fits == (expected.size() < size));
  if (fits)
    FUZZ_CHECK(std::string(path.get()) == expected);
  else if (size > 0)
    FUZZ_CHECK(path[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kChoices = 2;
  if (size < kChoices)
    return 0;
  const unsigned choice = data[0];
  const PathLimits& limits = choice & 1 ? kHostLimits : kDosLimits;
  const unsigned absent = (choice >> 1) & 0xf;
  const int joinOffset = static_cast<int8_t>(data[1]);
  const char* text = reinterpret_cast<const char*>(data + kChoices);
  const std::string path(text, strnlen(text, size - kChoices));

  Parts parts = split(path, limits);
  checkSplit(path, limits, parts);

  Parts some = split(path, limits, absent);
  FUZZ_CHECK(some.flags == parts.flags);
  FUZZ_CHECK(some.drive == (absent & 1 ? "" : parts.drive));
  FUZZ_CHECK(some.dir == (absent & 2 ? "" : parts.dir));
  FUZZ_CHECK(some.name == (absent & 4 ? "" : parts.name));
  FUZZ_CHECK(some.ext == (absent & 8 ? "" : parts.ext));

  if (&limits == &kDosLimits)
    checkDosJoinsFit(parts);
  checkRoundTrip(limits, parts);
  checkJoin(parts, absent, joinOffset);
  return 0;
}
