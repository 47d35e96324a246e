// The DOS services the programs use (INT 21h), one function each, and what
// DOS gives a program at its start. Nothing else calls INT 21h but start.S,
// for the message it gives before it has seen a CPU that runs this code.
#ifndef BREVLIX_DOS_DOS_H_
#define BREVLIX_DOS_DOS_H_

#include <cstdint>

// A DOS file handle.
using DosHandle = uint16_t;

inline constexpr DosHandle kStandardOutput = 1;
inline constexpr DosHandle kStandardError = 2;

// The functions that can fail return 0, or DOS's error code.

// Creates the file `path`, or empties it, and opens it for writing
// (AH=3Ch), with its handle in `handle`.
int dosCreate(const char* path, DosHandle& handle);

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

// Makes `to` a second handle of the file that `handle` is open on, closing
// what `to` was (AH=46h).
int dosDuplicateTo(DosHandle handle, DosHandle to);

// The device information word of a handle (AX=4400h), or -1 when DOS
// gives none.
inline constexpr int kDeviceBit = 0x80;        // a device, not a file
inline constexpr int kConsoleInputBit = 0x01;  // set on a device only
inline constexpr int kConsoleOutputBit = 0x02;
int dosDeviceInfo(DosHandle handle);

// Whether a device information word is the console's: a device that takes
// console input or output, as NUL, the printer and AUX do not.
inline bool isConsoleDevice(int info) {
  return info >= 0 && (info & kDeviceBit) &&
         (info & (kConsoleInputBit | kConsoleOutputBit));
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

// Memory blocks, each named by its segment: the first paragraph past its
// memory control block. The program's own begins at its PSP, dosSegment().

// The size in paragraphs of the largest block DOS could give (AH=48h,
// asked for more than it has).
uint16_t dosLargestFree();

// Takes a block of `paragraphs` (AH=48h), with its segment in `segment`.
int dosAllocate(uint16_t paragraphs, uint16_t& segment);

// Gives the block at `segment` back (AH=49h).
int dosFree(uint16_t segment);

// Makes the block at `segment` `paragraphs` long (AH=4Ah).
int dosResizeBlock(uint16_t segment, uint16_t paragraphs);

// The parameter block of a program to run: where its environment, its
// command tail and its two FCBs are.
struct DosExecParameters {
  uint16_t environment;  // 0: the caller's own
  uint16_t tailOffset, tailSegment;
  uint16_t fcb1Offset, fcb1Segment;
  uint16_t fcb2Offset, fcb2Segment;
};

// Runs the program `path` to its end (AX=4B00h).
int dosExecute(const char* path, const DosExecParameters& parameters);

// How the last program run ended (AH=4Dh): AH 0 for an exit by AH=4Ch,
// AL its exit code.
uint16_t dosExitCode();

// Ends the program with `status` (AH=4Ch).
[[noreturn]] void dosExit(uint8_t status);

// A far address: an offset in a segment.
struct FarAddress {
  uint16_t offset, segment;
};

// The handler that interrupt `number` calls (AH=35h).
FarAddress dosInterruptVector(uint8_t number);

// Makes `handler`, in the program's segment, the handler of interrupt
// `number` (AH=25h).
void dosSetInterruptVector(uint8_t number, void (*handler)());

// Ends the program with `status`, keeping the first `paragraphs` of 16
// bytes of its memory, from its PSP on, for the handlers it leaves behind
// (AH=31h).
[[noreturn]] void dosKeepResident(uint8_t status, uint16_t paragraphs);

// The 16-bit offset of a pointer into the program's segment, as DOS calls
// take it.
inline uint16_t offsetOf(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The program's own segment, which CS, DS, ES and SS all are.
uint16_t dosSegment();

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
