#include "process.h"

#include "int21.h"

using int21::call;
using int21::errorOf;
using int21::Registers;
using int21::withResult;

namespace {

constexpr uint16_t kSetInterruptVector = 0x2500;
constexpr uint16_t kKeepResident = 0x3100;
constexpr uint16_t kInterruptVector = 0x3500;
constexpr uint16_t kCreate = 0x3c00;
constexpr uint16_t kDuplicateTo = 0x4600;
constexpr uint16_t kAllocate = 0x4800;
constexpr uint16_t kFree = 0x4900;
constexpr uint16_t kResizeMemory = 0x4a00;
// More paragraphs than DOS can give: 1 MiB.
constexpr uint16_t kAllMemory = 0xffff;
constexpr uint16_t kExecute = 0x4b00;
constexpr uint16_t kExitCode = 0x4d00;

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

int dosDuplicateTo(DosHandle handle, DosHandle to) {
  return errorOf({kDuplicateTo, handle, to});
}

uint16_t dosSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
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
// program's own. The interrupt pushes through SP alone, so ESP's upper half
// can be anything until the stack pointer comes back.
int dosExecute(const char* path, const DosExecParameters& parameters,
               ParentLeftovers leftovers) {
  uint16_t ax = kExecute;
  uint16_t bx = offsetOf(&parameters);
  uint16_t dx = offsetOf(path);
  uint32_t stackHigh = uint32_t{leftovers.stackHigh} << 16;
  uint32_t directionSet = leftovers.directionSet;
  bool failed;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movl %%esp, %%cs:%[saved]\n\t"
      "movw %%sp, %%di\n\t"
      "movl %%edi, %%esp\n\t"
      "testl %%esi, %%esi\n\t"
      "jz 1f\n\t"
      "std\n"
      "1:\tint $0x21\n\t"
      "cld\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movl %%cs:%[saved], %%esp\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "setc %0"
      : "=c"(failed), "+a"(ax), "+b"(bx), "+d"(dx), "+D"(stackHigh),
        "+S"(directionSet)
      : [saved] "m"(savedStack)
      : "memory", "cc");
  return failed ? ax : 0;
}

uint16_t dosExitCode() {
  Registers r = {kExitCode};
  call(r);
  return r.ax;
}

// These three call INT 21h themselves: their registers are not those of
// call().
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
