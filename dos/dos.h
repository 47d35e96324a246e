// Calls to DOS (INT 21h) and what DOS gives a program at its start.
#ifndef BREVLIX_DOS_DOS_H_
#define BREVLIX_DOS_DOS_H_

#include <cstdint>

// The registers of a call: AH the function, the rest as it says.
struct DosRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

// Calls INT 21h with these registers, DS and ES being the program's own
// segment. Returns false when DOS reports a failure (carry set); the
// registers hold what DOS returned either way, AX the error code.
bool callDos(DosRegisters& registers);

// The 16-bit offset of a pointer into the program's segment, as DOS calls
// take it.
inline uint16_t offsetOf(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Writes `size` bytes to a handle (AH=40h). Returns 0 with the number of
// bytes taken in `written`, which is less than `size` when the disk is
// full, or DOS's error code.
int dosWrite(int handle, const void* bytes, unsigned size, unsigned& written);

// Creates the file `path`, or empties it, and opens it for writing
// (AH=3Ch). Returns 0 with its handle in `handle`, or DOS's error code.
int dosCreate(const char* path, uint16_t& handle);

// Closes a handle (AH=3Eh). Returns 0, or DOS's error code.
int dosClose(int handle);

// The device information word of a handle (AX=4400h), or -1 when DOS
// gives none.
inline constexpr int kDeviceBit = 0x80;        // a device, not a file
inline constexpr int kConsoleInputBit = 0x01;  // set on a device only
inline constexpr int kConsoleOutputBit = 0x02;
int dosDeviceInfo(int handle);

// Ends the program with `status` (AH=4Ch).
[[noreturn]] void dosExit(int status);

// The Program Segment Prefix, which DOS puts before a .COM program, in the
// program's own segment at offset 0.
struct ProgramSegmentPrefix {
  uint8_t start[0x2c];
  uint16_t environment;  // the segment of the environment block
  uint8_t rest[0x80 - 0x2e];
  uint8_t tailLength;
  char tail[0x7f];  // the command tail, ending in CR
};
static_assert(sizeof(ProgramSegmentPrefix) == 0x100);
extern "C" const ProgramSegmentPrefix dosPsp;

// The byte at `offset` in another segment.
uint8_t dosFarByte(uint16_t segment, uint16_t offset);

#endif  // BREVLIX_DOS_DOS_H_
