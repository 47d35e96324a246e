#include "args.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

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
