// The mem and str functions. gcc calls some of them on its own, so none of
// them may be written as a loop that gcc would turn back into a call to
// itself: this file is built with -fno-builtin and without loop pattern
// distribution.
#include "include/cstring"

extern "C" {

void* DOSRT(memcpy)(void* to, const void* from, size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  auto* in = static_cast<const unsigned char*>(from);
  while (size-- > 0)
    *out++ = *in++;
  return to;
}

void* DOSRT(memmove)(void* to, const void* from, size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  auto* in = static_cast<const unsigned char*>(from);
  if (out <= in)
    return DOSRT(memcpy)(to, from, size);
  while (size-- > 0)
    out[size] = in[size];
  return to;
}

void* DOSRT(memset)(void* to, int byte, size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  while (size-- > 0)
    *out++ = static_cast<unsigned char>(byte);
  return to;
}

int DOSRT(memcmp)(const void* a, const void* b, size_t size) {
  auto* left = static_cast<const unsigned char*>(a);
  auto* right = static_cast<const unsigned char*>(b);
  for (; size > 0; --size, ++left, ++right) {
    if (*left != *right)
      return *left < *right ? -1 : 1;
  }
  return 0;
}

size_t DOSRT(strlen)(const char* text) {
  const char* end = text;
  while (*end != '\0')
    ++end;
  return end - text;
}

size_t DOSRT(strnlen)(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0')
    ++length;
  return length;
}

char* DOSRT(strrchr)(const char* text, int c) {
  const char* found = nullptr;
  do {
    if (*text == static_cast<char>(c))
      found = text;
  } while (*text++ != '\0');
  return const_cast<char*>(found);
}

}  // extern "C"
