// DOSRUN.COM, the runner of the DOS tests: COMMAND.COM can redirect no
// program's standard error, and gives its exit status only to an
// ERRORLEVEL ladder.
//
//   DOSRUN [/C | /R] ERRFILE STATUSFILE PROGRAM [ARGUMENTS]
//
// runs PROGRAM (its full name, such as C:\BREVLIX.COM) with the rest of
// the command tail as its own, byte for byte, with its standard error in
// ERRFILE, and writes its exit code to STATUSFILE as a decimal line; a
// program ended other than by AH=4Ch gets "ended N" instead, N being how
// DOS says it ended. With /C its standard output is closed; with /R it is
// PROGRAM's own file opened for reading only, so that DOS refuses every
// write to it (error 5, access denied). Otherwise the standard output is
// the runner's own, which COMMAND.COM can redirect.
#include <cstdio>
#include <cstring>

#include "process.h"
#include "runner.h"

namespace {

// A .COM program holds all memory: a child needs some of it.
constexpr uint16_t kOwnParagraphs = 0x1000;
constexpr char kCloseOutput[] = "/C";
constexpr char kReadOnlyOutput[] = "/R";
constexpr int kUsageStatus = 1;
constexpr int kFailureStatus = 2;

CommandTail childTail;

void writeStatus(const char* path, const char* format, int value) {
  DosHandle handle;
  if (dosCreate(path, handle) != 0)
    return;
  char buffer[32];
  FILE status = streamOver(handle, buffer, sizeof buffer, Buffering::kEachCall);
  fprintf(&status, format, value);
  dosClose(handle);
}

}  // namespace

int main(int, char**) {
  // ERRFILE, STATUSFILE and PROGRAM, after /C or /R when one comes first.
  static char words[3][sizeof dosPsp.tail + 1];
  TailReader reader;
  size_t count = 0;
  const char* option = nullptr;
  while (count < 3 && reader.next(words[count])) {
    bool first = count == 0 && option == nullptr;
    if (first && memcmp(words[0], kCloseOutput, sizeof kCloseOutput) == 0)
      option = kCloseOutput;
    else if (first && memcmp(words[0], kReadOnlyOutput, sizeof kReadOnlyOutput) == 0)
      option = kReadOnlyOutput;
    else
      ++count;
  }
  if (count < 3) {
    fprintf(stderr, "usage: DOSRUN [/C | /R] ERRFILE STATUSFILE PROGRAM [ARGUMENTS]\n");
    return kUsageStatus;
  }
  const char* errorPath = words[0];
  const char* statusPath = words[1];
  const char* program = words[2];
  reader.restInto(childTail);

  DosHandle errorHandle;
  if (dosResizeBlock(dosSegment(), kOwnParagraphs) != 0 ||
      dosCreate(errorPath, errorHandle) != 0 ||
      dosDuplicateTo(errorHandle, kStandardError) != 0) {
    fprintf(stderr, "DOSRUN: cannot set up %s\n", errorPath);
    return kFailureStatus;
  }
  dosClose(errorHandle);
  if (option == kCloseOutput) {
    dosClose(kStandardOutput);
  } else if (option == kReadOnlyOutput) {
    DosHandle readOnly;
    if (dosOpenForReading(program, readOnly) != 0 ||
        dosDuplicateTo(readOnly, kStandardOutput) != 0) {
      fprintf(stderr, "DOSRUN: cannot open %s for reading\n", program);
      return kFailureStatus;
    }
    dosClose(readOnly);
  }

  if (int error = runChild(program, childTail)) {
    writeStatus(statusPath, "cannot run it: DOS error %d\n", error);
    return kFailureStatus;
  }
  uint16_t ended = dosExitCode();
  if (ended >> 8 != 0)
    writeStatus(statusPath, "ended %d\n", ended >> 8);
  else
    writeStatus(statusPath, "%d\n", ended & 0xff);
  return 0;
}
