/*
 * Issues DOS services by loading AX, BX, CX and DX, in that order, and calling through int21.h.
 * Pointers go as 16-bit offsets, so strings and buffers must lie in the program's own segment. A
 * search keeps its state in the transfer area: dosSetTransferArea comes first, then dosFindFirst,
 * then dosFindNext with that area unchanged.
 */
#include "dos.h"

#include "int21.h"

using int21::call;
using int21::errorOf;
using int21::Registers;
using int21::withResult;

namespace {

constexpr uint16_t kSetTransferArea = 0x1a00;
constexpr uint16_t kVersion = 0x3000;
constexpr uint16_t kOpenForReading = 0x3d40;  // read only, deny none
constexpr uint16_t kClose = 0x3e00;
constexpr uint16_t kRead = 0x3f00;
constexpr uint16_t kWrite = 0x4000;
constexpr uint16_t kDeviceInfo = 0x4400;
constexpr uint16_t kExit = 0x4c00;
constexpr uint16_t kFindFirst = 0x4e00;
constexpr uint16_t kFindNext = 0x4f00;

}  // namespace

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
  // AL holds the major version and AH the minor, so the cast keeps the major: 0x1e03 gives 3.
  return static_cast<uint8_t>(r.ax);
}

void dosExit(uint8_t status) {
  // The status fills AL, the low byte that kExit leaves zero: status 2 gives 0x4c02.
  Registers r = {static_cast<uint16_t>(kExit | status)};
  call(r);
  __builtin_unreachable();
}

uint8_t dosFarByte(uint16_t segment, uint16_t offset) {
  uint8_t byte;
  // ES is not among the clobbers, so it must be put back as it was.
  asm("pushw %%es\n\t"
      "movw %1, %%es\n\t"
      "movb %%es:(%2), %0\n\t"
      "popw %%es"
      : "=q"(byte)
      : "r"(segment), "b"(offset)
      : "memory");
  return byte;
}
