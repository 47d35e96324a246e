// The DOS services that only the programs of the DOS tests use: files they
// create and handles they redirect, memory blocks, running a program,
// interrupt handlers and staying resident. BREVLIX.COM's own are in dos.h.
#ifndef BREVLIX_DOS_PROCESS_H_
#define BREVLIX_DOS_PROCESS_H_

#include <cstdint>

#include "dos.h"

// Creates the file `path`, or empties it, and opens it for writing
// (AH=3Ch), with its handle in `handle`.
int dosCreate(const char* path, DosHandle& handle);

// Makes `to` a second handle of the file that `handle` is open on, closing
// what `to` was (AH=46h).
int dosDuplicateTo(DosHandle handle, DosHandle to);

// The program's own segment, which CS, DS, ES and SS all are.
uint16_t dosSegment();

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

// What a parent may leave in the registers as it runs a program, which a
// DOS may pass on to the program's start though it promises neither: the
// upper half of ESP, which 16-bit code never sees, and the direction
// flag.
struct ParentLeftovers {
  uint16_t stackHigh = 0;
  bool directionSet = false;
};

// Runs the program `path` to its end (AX=4B00h), calling DOS with what
// `leftovers` says.
int dosExecute(const char* path, const DosExecParameters& parameters,
               ParentLeftovers leftovers = {});

// How the last program run ended (AH=4Dh): AH 0 for an exit by AH=4Ch,
// AL its exit code.
uint16_t dosExitCode();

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

#endif  // BREVLIX_DOS_PROCESS_H_
