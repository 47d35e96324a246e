#include "dos.h"

namespace {

constexpr uint16_t kCreate = 0x3c00;
constexpr uint16_t kClose = 0x3e00;
constexpr uint16_t kWrite = 0x4000;
constexpr uint16_t kDeviceInfo = 0x4400;
constexpr uint16_t kExit = 0x4c00;

}  // namespace

bool callDos(DosRegisters& r) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx),
                 "+d"(r.dx)
               :
               : "memory", "esi", "edi");
  return !failed;
}

int dosWrite(int handle, const void* bytes, unsigned size, unsigned& written) {
  DosRegisters r = {kWrite, static_cast<uint16_t>(handle),
                    static_cast<uint16_t>(size), offsetOf(bytes)};
  if (!callDos(r))
    return r.ax;
  written = r.ax;
  return 0;
}

int dosCreate(const char* path, uint16_t& handle) {
  DosRegisters r = {kCreate, 0, 0, offsetOf(path)};
  if (!callDos(r))
    return r.ax;
  handle = r.ax;
  return 0;
}

int dosClose(int handle) {
  DosRegisters r = {kClose, static_cast<uint16_t>(handle), 0, 0};
  return callDos(r) ? 0 : r.ax;
}

int dosDeviceInfo(int handle) {
  DosRegisters r = {kDeviceInfo, static_cast<uint16_t>(handle), 0, 0};
  return callDos(r) ? r.dx : -1;
}

void dosExit(int status) {
  DosRegisters r = {static_cast<uint16_t>(kExit | (status & 0xff)), 0, 0, 0};
  callDos(r);
  __builtin_unreachable();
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
