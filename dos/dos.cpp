#include "dos.h"

namespace {

constexpr uint16_t kSetTransferArea = 0x1a00;
constexpr uint16_t kSetInterruptVector = 0x2500;
constexpr uint16_t kKeepResident = 0x3100;
constexpr uint16_t kVersion = 0x3000;
constexpr uint16_t kInterruptVector = 0x3500;
constexpr uint16_t kCreate = 0x3c00;
constexpr uint16_t kOpenForReading = 0x3d40;  // read only, deny none
constexpr uint16_t kClose = 0x3e00;
constexpr uint16_t kRead = 0x3f00;
constexpr uint16_t kWrite = 0x4000;
constexpr uint16_t kDeviceInfo = 0x4400;
constexpr uint16_t kDuplicateTo = 0x4600;
constexpr uint16_t kAllocate = 0x4800;
constexpr uint16_t kFree = 0x4900;
constexpr uint16_t kResizeMemory = 0x4a00;
// More paragraphs than DOS can give: 1 MiB.
constexpr uint16_t kAllMemory = 0xffff;
constexpr uint16_t kExecute = 0x4b00;
constexpr uint16_t kExit = 0x4c00;
constexpr uint16_t kExitCode = 0x4d00;
constexpr uint16_t kFindFirst = 0x4e00;
constexpr uint16_t kFindNext = 0x4f00;

// The registers of a call: AH the function, the rest as it says.
struct Registers {
  uint16_t ax;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

// Calls INT 21h with these registers, DS and ES being the program's own
// segment. Returns false when DOS reports a failure (carry set); the
// registers hold what DOS returned either way, AX the error code.
bool call(Registers& r) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx),
                 "+d"(r.dx)
               :
               : "memory", "esi", "edi");
  return !failed;
}

// A call that returns 0 or DOS's error code.
int errorOf(Registers r) { return call(r) ? 0 : r.ax; }

// A call that gives AX back in `result` when it succeeds.
int withResult(Registers r, uint16_t& result) {
  if (!call(r))
    return r.ax;
  result = r.ax;
  return 0;
}

// Calls INT 21h with ES = `segment`, the block that the function works on.
int errorOfBlock(uint16_t function, uint16_t segment, uint16_t paragraphs) {
  bool failed;
  uint16_t ax = function;
  asm volatile(
      "pushw %%es\n\t"
      "movw %3, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "=@ccc"(failed), "+a"(ax), "+b"(paragraphs), "+c"(segment)
      :
      : "memory", "edx", "esi", "edi");
  return failed ? ax : 0;
}

// dosExecute's stack pointer while the program runs.
uint32_t savedStack;

}  // namespace

int dosCreate(const char* path, DosHandle& handle) {
  return withResult({kCreate, 0, 0, offsetOf(path)}, handle);
}

int dosOpenForReading(const char* path, DosHandle& handle) {
  return withResult({kOpenForReading, 0, 0, offsetOf(path)}, handle);
}

int dosRead(DosHandle handle, void* buffer, unsigned size, unsigned& got) {
  uint16_t read = 0;
  int error = withResult(
      {kRead, handle, static_cast<uint16_t>(size), offsetOf(buffer)}, read);
  got = read;
  return error;
}

int dosWrite(DosHandle handle, const void* bytes, unsigned size,
             unsigned& written) {
  uint16_t taken = 0;
  int error = withResult(
      {kWrite, handle, static_cast<uint16_t>(size), offsetOf(bytes)}, taken);
  written = taken;
  return error;
}

int dosClose(DosHandle handle) { return errorOf({kClose, handle}); }

int dosDuplicateTo(DosHandle handle, DosHandle to) {
  return errorOf({kDuplicateTo, handle, to});
}

int dosDeviceInfo(DosHandle handle) {
  Registers r = {kDeviceInfo, handle};
  return call(r) ? r.dx : -1;
}

void dosSetTransferArea(void* area) {
  Registers r = {kSetTransferArea, 0, 0, offsetOf(area)};
  call(r);
}

int dosFindFirst(const char* pattern, uint8_t attributes) {
  return errorOf({kFindFirst, 0, attributes, offsetOf(pattern)});
}

int dosFindNext() { return errorOf({kFindNext}); }

uint8_t dosMajorVersion() {
  Registers r = {kVersion};
  call(r);
  return static_cast<uint8_t>(r.ax);
}

uint16_t dosLargestFree() {
  Registers r = {kAllocate, kAllMemory};
  return call(r) ? kAllMemory : r.bx;
}

int dosAllocate(uint16_t paragraphs, uint16_t& segment) {
  return withResult({kAllocate, paragraphs}, segment);
}

int dosFree(uint16_t segment) { return errorOfBlock(kFree, segment, 0); }

int dosResizeBlock(uint16_t segment, uint16_t paragraphs) {
  return errorOfBlock(kResizeMemory, segment, paragraphs);
}

// DOS 2 keeps no register of the caller's through the run, the stack
// included: the stack pointer is kept in the code segment, which is the
// program's own.
int dosExecute(const char* path, const DosExecParameters& parameters) {
  uint16_t ax = kExecute;
  uint16_t bx = offsetOf(&parameters);
  uint16_t dx = offsetOf(path);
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

uint16_t dosExitCode() {
  Registers r = {kExitCode};
  call(r);
  return r.ax;
}

void dosExit(uint8_t status) {
  Registers r = {static_cast<uint16_t>(kExit | status)};
  call(r);
  __builtin_unreachable();
}

// These three call INT 21h themselves, so that call() stays inlined where
// the tool calls it.
FarAddress dosInterruptVector(uint8_t number) {
  uint16_t ax = kInterruptVector | number;
  FarAddress address;
  // The segment comes in ES, which the compiler takes to be DS.
  asm volatile("pushw %%es\n\t"
               "int $0x21\n\t"
               "movw %%es, %%cx\n\t"
               "popw %%es"
               : "+a"(ax), "=b"(address.offset), "=c"(address.segment)
               :
               : "memory", "cc", "edx", "esi", "edi");
  return address;
}

void dosSetInterruptVector(uint8_t number, void (*handler)()) {
  uint16_t ax = kSetInterruptVector | number;
  auto dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
  asm volatile("int $0x21"
               : "+a"(ax), "+d"(dx)
               :
               : "memory", "cc", "ebx", "ecx", "esi", "edi");
}

void dosKeepResident(uint8_t status, uint16_t paragraphs) {
  asm volatile("int $0x21"
               :
               : "a"(static_cast<uint16_t>(kKeepResident | status)),
                 "d"(paragraphs)
               : "memory");
  __builtin_unreachable();
}

uint16_t dosSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

uint8_t dosFarByte(uint16_t segment, uint16_t offset) {
  uint8_t byte;
  asm("pushw %%es\n\t"
      "movw %1, %%es\n\t"
      "movb %%es:(%2), %0\n\t"
      "popw %%es"
      : "=q"(byte)
      : "r"(segment), "b"(offset)
      : "memory");
  return byte;
}
