// LEAVE.COM, for the DOS tests of a program's start: it runs a program
// with just so much memory.
//
//   LEAVE PARAGRAPHS PROGRAM [ARGUMENTS]
//
// runs PROGRAM (its full name) in a block of exactly PARAGRAPHS (decimal)
// paragraphs of 16 bytes, its PSP included, with the rest of the command
// tail as its own, byte for byte, and exits with the program's exit code.
// DOS gives a .COM program the largest free block and puts the copy of the
// environment in the first free block it fits in, so LEAVE takes every
// free block and gives back two: a small one low in memory for the
// environment, and one of PARAGRAPHS, with a block of its own kept
// between them so that DOS cannot join the two.
#include <cstdio>

#include "process.h"
#include "runner.h"

namespace {

// A .COM program holds all memory: a child needs some of it.
constexpr uint16_t kOwnParagraphs = 0x1000;
// Room for any copy of the environment (DOS caps one at 32 KiB; the
// shells' are below 2 KiB), and the least that the program may get.
constexpr uint16_t kEnvironmentParagraphs = 0x80;
constexpr uint16_t kSpacerParagraphs = 1;
// DOS's blocks, each with the control block of one paragraph before it.
constexpr uint16_t kControlParagraphs = 1;
// Free blocks held at once while the memory is taken: DOS has a few.
constexpr size_t kMostFreeBlocks = 16;
constexpr int kUsageStatus = 1;
constexpr int kFailureStatus = 2;

CommandTail childTail;
char program[sizeof dosPsp.tail + 1];

// A decimal number of paragraphs, or false.
bool parseParagraphs(const char* text, uint16_t& paragraphs) {
  uint32_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9')
      return false;
    value = value * 10 + static_cast<uint32_t>(*c - '0');
    if (value > 0xffff)
      return false;
  }
  paragraphs = static_cast<uint16_t>(value);
  return *text != '\0';
}

// Takes every free block; the largest, which is to be cut up, in
// `largest`, of `size` paragraphs. The others stay taken until the end.
bool takeAllMemory(uint16_t& largest, uint16_t& size) {
  size = 0;
  for (size_t i = 0; i < kMostFreeBlocks; ++i) {
    uint16_t free = dosLargestFree();
    if (free == 0)
      return size != 0;
    uint16_t segment;
    if (dosAllocate(free, segment) != 0)
      return false;
    if (free > size) {
      largest = segment;
      size = free;
    }
  }
  return dosLargestFree() == 0;
}

// Leaves free a block of `paragraphs` at the top of the largest, and one
// for the environment below it; all else is taken.
bool leave(uint16_t paragraphs) {
  uint16_t block = 0, size;
  if (paragraphs < kEnvironmentParagraphs || !takeAllMemory(block, size))
    return false;
  uint32_t needed = uint32_t{kEnvironmentParagraphs} + kControlParagraphs +
                    kSpacerParagraphs + kControlParagraphs + paragraphs;
  uint16_t spacer, child, rest;
  if (size < needed || dosResizeBlock(block, kEnvironmentParagraphs) != 0 ||
      dosAllocate(kSpacerParagraphs, spacer) != 0 ||
      dosAllocate(paragraphs, child) != 0)
    return false;
  // What lies past the program's block stays taken, if there is any.
  uint16_t beyond = dosLargestFree();
  if (beyond != 0 && dosAllocate(beyond, rest) != 0)
    return false;
  return dosFree(child) == 0 && dosFree(block) == 0;
}

}  // namespace

int main(int, char**) {
  static char count[sizeof dosPsp.tail + 1];
  TailReader reader;
  uint16_t paragraphs;
  if (!reader.next(count) || !parseParagraphs(count, paragraphs) ||
      !reader.next(program)) {
    fprintf(stderr, "usage: LEAVE PARAGRAPHS PROGRAM [ARGUMENTS]\n");
    return kUsageStatus;
  }
  reader.restInto(childTail);

  if (dosResizeBlock(dosSegment(), kOwnParagraphs) != 0 || !leave(paragraphs)) {
    fprintf(stderr, "LEAVE: cannot leave %d paragraphs\n", static_cast<int>(paragraphs));
    return kFailureStatus;
  }
  if (int error = runChild(program, childTail)) {
    fprintf(stderr, "LEAVE: cannot run %s: DOS error %d\n", program, error);
    return kFailureStatus;
  }
  return dosExitCode() & 0xff;
}
