// PARENT.COM, for the DOS tests of a program's start: a parent that leaves
// a program what DOS does not promise.
//
//   PARENT TAILFILE PROGRAM
//
// runs PROGRAM (its full name) with the command tail that TAILFILE holds,
// byte for byte: its first byte the count, then the bytes that the PSP
// holds from offset 81h on, at most 127 with no CR among them. DOS is
// called with ESP's upper half and the direction flag set, which it passes
// on to the program's start. Exits with the program's exit code.
#include <cstdio>

#include "process.h"
#include "runner.h"

namespace {

// A .COM program holds all memory: a child needs some of it.
constexpr uint16_t kOwnParagraphs = 0x1000;
constexpr ParentLeftovers kLeftovers = {.stackHigh = 0x5a5a, .directionSet = true};
constexpr int kUsageStatus = 1;
constexpr int kFailureStatus = 2;

CommandTail childTail;
char tailFile[sizeof dosPsp.tail + 1];
char program[sizeof dosPsp.tail + 1];

// Fills childTail from the file at `path`; the rest of it stays zero.
bool readTail(const char* path) {
  DosHandle handle;
  if (dosOpenForReading(path, handle) != 0)
    return false;
  unsigned got = 0;
  int error = dosRead(handle, &childTail, sizeof childTail, got);
  dosClose(handle);
  return error == 0 && got > 0;
}

}  // namespace

int main(int, char**) {
  TailReader reader;
  if (!reader.next(tailFile) || !reader.next(program)) {
    fprintf(stderr, "usage: PARENT TAILFILE PROGRAM\n");
    return kUsageStatus;
  }
  if (!readTail(tailFile)) {
    fprintf(stderr, "PARENT: cannot read %s\n", tailFile);
    return kFailureStatus;
  }
  if (dosResizeBlock(dosSegment(), kOwnParagraphs) != 0) {
    fprintf(stderr, "PARENT: cannot give up memory\n");
    return kFailureStatus;
  }
  if (int error = runChild(program, childTail, kLeftovers)) {
    fprintf(stderr, "PARENT: cannot run %s: DOS error %d\n", program, error);
    return kFailureStatus;
  }
  return dosExitCode() & 0xff;
}
