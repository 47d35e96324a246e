/*
 * Bounds a command tail twice, by the clamped count and by its CR, before terminating it.
 */
#include "args.h"

namespace {

constexpr char kCarriageReturn = '\r';

}  // namespace

void copyCommandTail(const char* tail, size_t length, char* out) {
  if (length > kCommandTailSize)
    length = kCommandTailSize;
  size_t i = 0;
  for (; i < length && tail[i] != kCarriageReturn; ++i)
    out[i] = tail[i];
  out[i] = '\0';
}
