// The DOS services BREVLIX.COM uses (INT 21h), one function each, and what
// DOS gives a program at its start; those that only the programs of the
// DOS tests use are in process.h. Nothing else calls INT 21h but start.S,
// for the message it gives before it has seen a CPU that runs this code.
#ifndef BREVLIX_DOS_DOS_H_
#define BREVLIX_DOS_DOS_H_

#include <cstdint>

// A DOS file handle.
using DosHandle = uint16_t;

inline constexpr DosHandle kStandardOutput = 1;
inline constexpr DosHandle kStandardError = 2;

// The functions that can fail return 0, or DOS's error code.

// Opens the file `path` for reading only, letting others read and write it
// meanwhile (AX=3D40h), with its handle in `handle`.
int dosOpenForReading(const char* path, DosHandle& handle);

// Reads up to `size` bytes (AH=3Fh); `got` is the number read.
int dosRead(DosHandle handle, void* buffer, unsigned size, unsigned& got);

// Writes `size` bytes (AH=40h); `written` is the number DOS took, which is
// less than `size` when the disk is full.
int dosWrite(DosHandle handle, const void* bytes, unsigned size,
             unsigned& written);

// Closes a handle (AH=3Eh).
int dosClose(DosHandle handle);

// The device information word of a handle (AX=4400h), or -1 when DOS
// gives none.
inline constexpr int kDeviceBit = 0x80;        // a device, not a file
inline constexpr int kConsoleOutputBit = 0x02;  // set on a device only
int dosDeviceInfo(DosHandle handle);

// Whether a device information word is the console's output, where text
// shows: a device that takes console output, as NUL, the printer and AUX
// do not, nor a device of console input alone.
inline bool isConsoleDevice(int info) {
  // The bits lie in the word's low byte.
  auto low = static_cast<uint8_t>(info);
  return info >= 0 && (low & kDeviceBit) && (low & kConsoleOutputBit);
}

// Whether a device information word is a file's on a disk. No word at all
// says nothing of what the handle is.
inline bool isDiskFile(int info) { return info >= 0 && !(info & kDeviceBit); }

// Makes `area` the disk transfer area (AH=1Ah), where find-first and
// find-next keep the state of a search and put what they find.
void dosSetTransferArea(void* area);

// Finds the first entry that matches `pattern` (AH=4Eh) and has no
// attribute beyond `attributes` and read-only and archive.
int dosFindFirst(const char* pattern, uint8_t attributes);

// Finds the next entry of the search in the disk transfer area (AH=4Fh).
int dosFindNext();
// The error of the find that has found everything.
inline constexpr int kNoMoreFiles = 18;

// DOS's major version number (AH=30h).
uint8_t dosMajorVersion();

// Ends the program with `status` (AH=4Ch).
[[noreturn]] void dosExit(uint8_t status);

// The 16-bit offset of a pointer into the program's segment, as DOS calls
// take it.
inline uint16_t offsetOf(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The Program Segment Prefix, which DOS puts before a .COM program, in the
// program's own segment at offset 0.
struct ProgramSegmentPrefix {
  uint8_t start[0x16];
  uint16_t parent;  // the PSP of the program that ran this one
  uint8_t middle[0x2c - 0x18];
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
