// The C++ half of a DOS program's start and end (start.S calls these):
// argc and argv for main, and the flush of the streams at its return.
#include <cstdio>

#include "args.h"
#include "dos.h"

namespace {

constexpr uint8_t kDosWithProgramPath = 3;
constexpr char kDefaultName[] = "BREVLIX";

// The command tail is copied before anything can use the PSP's default
// disk transfer area, which lies on it.
static_assert(sizeof dosPsp.tail == kCommandTailSize);
char tail[kCommandTailSize + 1];

// DOS paths have at most 80 characters.
constexpr size_t kPathSize = 81;
char programName[kPathSize];

// A tail of 127 characters holds at most 64 arguments.
constexpr size_t kMostArguments = (kCommandTailSize + 1) / 2;

const char* findProgramName() {
  uint16_t environment = dosPsp.environment;
  auto byteAt = [environment](size_t offset) {
    return dosFarByte(environment, static_cast<uint16_t>(offset));
  };
  if (environment != 0 && dosMajorVersion() >= kDosWithProgramPath &&
      programPath(byteAt, programName, sizeof programName))
    return programName;
  return kDefaultName;
}

}  // namespace

// argv, ended by a null pointer.
extern "C" char* dosArgv[kMostArguments + 2];
char* dosArgv[kMostArguments + 2];

// Fills dosArgv and returns argc.
extern "C" int dosArguments() {
  copyCommandTail(dosPsp.tail, dosPsp.tailLength, tail);
  dosArgv[0] = const_cast<char*>(findProgramName());
  return 1 + static_cast<int>(splitCommandTail(tail, dosArgv + 1, kMostArguments));
}

// Takes main's return value.
extern "C" [[noreturn]] void dosEnd(int status) {
  fflush(stdout);
  fflush(stderr);
  dosExit(static_cast<uint8_t>(status));
}
