/*
 * Recognises a guide and extracts its title purely from header bytes the caller has already read.
 */
#include "guide_header.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kSignatureSize = 3;
// The literal's terminating zero is the signature's third byte, so memcmp checks it too.
constexpr char kGuideSignature[] = "NG";
constexpr char kOtherGuideSignature[] = "EH";
constexpr char kUntitled[] = "<UNTITLED>";

}  // namespace

bool isGuide(const char* header, size_t length) {
  return length >= kSignatureSize &&
         (memcmp(header, kGuideSignature, kSignatureSize) == 0 ||
          memcmp(header, kOtherGuideSignature, kSignatureSize) == 0);
}

size_t titleOf(const char* header, size_t length, char (&title)[kTitleSize]) {
  memcpy(title, kUntitled, sizeof kUntitled);
  size_t read = length > kTitleOffset ? length - kTitleOffset : 0;
  memcpy(title, header + kTitleOffset, read);
  // A full 128-byte field may hold no zero, so the scan needs this bound; after four bytes read it
  // is 11, the placeholder with its zero.
  return strnlen(title, std::max(read, sizeof kUntitled));
}
