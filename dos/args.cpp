#include "args.h"

namespace {

constexpr char kCarriageReturn = '\r';

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void copyCommandTail(const char* tail, size_t length, char* out) {
  if (length > kCommandTailSize)
    length = kCommandTailSize;
  size_t i = 0;
  for (; i < length && tail[i] != kCarriageReturn; ++i)
    out[i] = tail[i];
  out[i] = '\0';
}

size_t splitCommandTail(char* tail, char** arguments, size_t capacity) {
  size_t count = 0;
  char* in = tail;
  while (count < capacity) {
    while (isSeparator(*in))
      ++in;
    if (*in == '\0')
      break;
    // The argument is written over the tail as it is read; taking out the
    // quotes only ever moves it to the left.
    char* out = in;
    arguments[count++] = out;
    bool quoted = false;
    for (; *in != '\0' && (quoted || !isSeparator(*in)); ++in) {
      if (*in == '"')
        quoted = !quoted;
      else
        *out++ = *in;
    }
    bool more = *in != '\0';
    *out = '\0';
    if (!more)
      break;
    ++in;
  }
  return count;
}
