// DOSRUN.COM, the runner of the DOS tests: COMMAND.COM can redirect no
// program's standard error, and gives its exit status only to an
// ERRORLEVEL ladder.
//
//   DOSRUN [/C] ERRFILE STATUSFILE PROGRAM [ARGUMENTS]
//
// runs PROGRAM (its full name, such as C:\BREVLIX.COM) with the rest of
// the command tail as its own, byte for byte, with its standard error in
// ERRFILE, and writes its exit code to STATUSFILE as a decimal line; a
// program ended other than by AH=4Ch gets "ended N" instead, N being how
// DOS says it ended. With /C its standard output is closed. The standard
// output is the runner's own, which COMMAND.COM can redirect.
#include <cstdio>
#include <cstring>

#include "dos.h"

namespace {

constexpr uint16_t kResizeMemory = 0x4a00;
constexpr uint16_t kDuplicateTo = 0x4600;
constexpr uint16_t kExecute = 0x4b00;
constexpr uint16_t kExitCode = 0x4d00;
// A .COM program holds all memory: a child needs some of it.
constexpr uint16_t kOwnParagraphs = 0x1000;
constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;
constexpr char kCloseOutput[] = "/C";
constexpr char kCarriageReturn = '\r';
// The PSP's default FCBs, which the child gets as they are.
constexpr size_t kFirstFcb = 0x5c;
constexpr size_t kSecondFcb = 0x6c;
constexpr int kUsageStatus = 1;
constexpr int kFailureStatus = 2;

struct ExecParameters {
  uint16_t environment;  // 0: the runner's own
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};

// The child's command tail: its length, at most 126 characters, and CR.
struct CommandTail {
  uint8_t length;
  char text[sizeof dosPsp.tail];
};

CommandTail childTail;
uint32_t savedStack;

uint16_t ownSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The runner's own command tail, read a word at a time; what follows the
// last word read, from its separator on, becomes the child's tail.
struct TailReader {
  const char* tail = dosPsp.tail;
  size_t length = dosPsp.tailLength < sizeof dosPsp.tail ? dosPsp.tailLength
                                                         : sizeof dosPsp.tail;
  size_t at = 0;

  bool isEnd(size_t i) const { return i >= length || tail[i] == kCarriageReturn; }

  // Puts the next word into `word`, of sizeof dosPsp.tail + 1 bytes.
  bool next(char* word) {
    while (!isEnd(at) && tail[at] == ' ')
      ++at;
    size_t start = at;
    while (!isEnd(at) && tail[at] != ' ')
      ++at;
    memcpy(word, tail + start, at - start);
    word[at - start] = '\0';
    return at > start;
  }

  void restInto(CommandTail& child) const {
    size_t end = at;
    while (!isEnd(end))
      ++end;
    child.length = static_cast<uint8_t>(end - at);
    memcpy(child.text, tail + at, end - at);
    child.text[end - at] = kCarriageReturn;
  }
};

bool call(uint16_t function, uint16_t bx, uint16_t cx, const void* dx,
          uint16_t* ax = nullptr) {
  DosRegisters r = {function, bx, cx, offsetOf(dx)};
  bool done = callDos(r);
  if (ax != nullptr)
    *ax = r.ax;
  return done;
}

// Runs the program (AX=4B00h) and returns 0, or DOS's error code. DOS 2
// keeps no register of the caller's through it, the stack included.
uint16_t execute(const char* program, ExecParameters& parameters) {
  uint16_t ax = kExecute;
  uint16_t bx = offsetOf(&parameters);
  uint16_t dx = offsetOf(program);
  bool failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:%4\n\t"
      "int $0x21\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movl %%cs:%4, %%esp\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %0"
      : "=c"(failed), "+a"(ax), "+b"(bx), "+d"(dx)
      : "m"(savedStack)
      : "esi", "edi", "memory", "cc");
  return failed ? ax : 0;
}

void writeStatus(const char* path, const char* format, int value) {
  uint16_t handle;
  if (dosCreate(path, handle) != 0)
    return;
  char buffer[32];
  FILE status = {handle, buffer, sizeof buffer, 0, false, false};
  fprintf(&status, format, value);
  dosClose(handle);
}

}  // namespace

int main(int, char**) {
  // ERRFILE, STATUSFILE and PROGRAM, after /C when it comes first.
  static char words[3][sizeof dosPsp.tail + 1];
  TailReader reader;
  size_t count = 0;
  bool closeOutput = false;
  while (count < 3 && reader.next(words[count])) {
    if (count == 0 && !closeOutput &&
        memcmp(words[0], kCloseOutput, sizeof kCloseOutput) == 0)
      closeOutput = true;
    else
      ++count;
  }
  if (count < 3) {
    fprintf(stderr, "usage: DOSRUN [/C] ERRFILE STATUSFILE PROGRAM [ARGUMENTS]\n");
    return kUsageStatus;
  }
  const char* errorPath = words[0];
  const char* statusPath = words[1];
  const char* program = words[2];
  reader.restInto(childTail);

  uint16_t errorHandle;
  if (!call(kResizeMemory, kOwnParagraphs, 0, nullptr) ||
      dosCreate(errorPath, errorHandle) != 0 ||
      !call(kDuplicateTo, errorHandle, kStandardError, nullptr)) {
    fprintf(stderr, "DOSRUN: cannot set up %s\n", errorPath);
    return kFailureStatus;
  }
  dosClose(errorHandle);
  if (closeOutput)
    dosClose(kStandardOutput);

  const auto* psp = reinterpret_cast<const uint8_t*>(&dosPsp);
  uint16_t segment = ownSegment();
  ExecParameters parameters = {0,
                               offsetOf(&childTail), segment,
                               offsetOf(psp + kFirstFcb), segment,
                               offsetOf(psp + kSecondFcb), segment};
  if (uint16_t error = execute(program, parameters)) {
    writeStatus(statusPath, "cannot run it: DOS error %d\n", error);
    return kFailureStatus;
  }
  uint16_t ended = 0;
  call(kExitCode, 0, 0, nullptr, &ended);
  if (ended >> 8 != 0)
    writeStatus(statusPath, "ended %d\n", ended >> 8);
  else
    writeStatus(statusPath, "%d\n", ended & 0xff);
  return 0;
}
