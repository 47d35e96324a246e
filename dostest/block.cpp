// BLOCK.COM, for the DOS tests of a program's start: it writes the size
// of the memory block DOS gave it, in paragraphs of 16 bytes from its PSP
// on, as a decimal line on the standard output: the figure that
// LEAVE.COM sets, as a program sees it.
#include <cstdio>

#include "process.h"

namespace {

// The PSP's word at offset 2: the first segment past the program's block.
constexpr size_t kMemoryEnd = 2;

}  // namespace

int main(int, char**) {
  const auto* psp = reinterpret_cast<const uint8_t*>(&dosPsp);
  uint16_t end = static_cast<uint16_t>(psp[kMemoryEnd] | psp[kMemoryEnd + 1] << 8);
  fprintf(stdout, "%d\n", static_cast<int>(static_cast<uint16_t>(end - dosSegment())));
  return 0;
}
