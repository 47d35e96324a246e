// Fuzzes the wildcard match against a reference written here from the
// rule: both parts are padded to one width, a '*' fills the rest of its
// part with '?', and the two are compared position by position; a pattern
// name with a '.' after a '*' matches nothing.
//
// Input: a pattern, a zero byte, then an entry's name (up to the next zero
// byte). The pattern is matched as a raw part and, split as a search
// pattern is, against the whole name; a match of a pattern without
// wildcards must find the entry by its key.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dosdir.h"
#include "fuzz_check.h"

namespace {

// Stands past the end of a part; no name holds a zero byte.
constexpr char kPad = '\0';

char upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool referencePart(const std::string& pattern, const std::string& entry) {
  const size_t width = std::max(pattern.size(), entry.size());
  const size_t star = pattern.find('*');
  std::string p = pattern.substr(0, star);
  p.resize(width, star == std::string::npos ? kPad : '?');
  std::string e = entry;
  e.resize(width, kPad);
  for (size_t i = 0; i < width; ++i) {
    if (p[i] != '?' && upper(p[i]) != upper(e[i]))
      return false;
  }
  return true;
}

// `ext` is empty or begins with '.'; the entry's extension follows its
// last '.'.
bool referenceName(const std::string& name, const std::string& ext,
                   const std::string& entry) {
  const size_t star = name.find('*');
  if (name.empty() ||
      (star != std::string::npos && name.find('.', star) != std::string::npos))
    return false;
  const size_t dot = entry.rfind('.');
  const std::string entryName = entry.substr(0, dot);
  const std::string entryExt =
      dot == std::string::npos ? "" : entry.substr(dot + 1);
  return referencePart(name, entryName) &&
         referencePart(ext.empty() ? ext : ext.substr(1), entryExt);
}

// An exact heap copy, so that a read past `text`'s end is caught.
std::unique_ptr<char[]> copy(const std::string& text, bool terminated) {
  std::unique_ptr<char[]> bytes(new char[text.size() + terminated]);
  memcpy(bytes.get(), text.data(), text.size() + terminated);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::string pattern(text, strnlen(text, size));
  const size_t rest = pattern.size() < size ? pattern.size() + 1 : size;
  const std::string entry(text + rest, strnlen(text + rest, size - rest));

  auto rawPattern = copy(pattern, false);
  auto rawEntry = copy(entry, false);
  FUZZ_CHECK(matchPart(rawPattern.get(), pattern.size(), rawEntry.get(),
                       entry.size()) == referencePart(pattern, entry));

  char name[kHostLimits.name];
  char ext[kHostLimits.ext];
  fnsplit(pattern.c_str(), nullptr, nullptr, name, ext);
  auto patternName = copy(name, true);
  auto patternExt = copy(ext, true);
  auto entryName = copy(entry, true);
  const bool matches =
      matchName(patternName.get(), patternExt.get(), entryName.get());
  FUZZ_CHECK(matches == referenceName(name, ext, entry));
  // A directory's index finds what a name without wildcards matches by its
  // key alone.
  if (matches && isLiteral(patternName.get(), patternExt.get()))
    FUZZ_CHECK(patternKey(patternName.get(), patternExt.get()) ==
               entryKey(entryName.get()));
  return 0;
}
