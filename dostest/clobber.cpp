// CLOBBER.COM, for the DOS tests: stays resident with a handler of INT 21h
// (clobber.S) that passes each call on to DOS and then changes ESI and EDI,
// as a DOS or a resident program may that keeps only what a call does not
// return. A program run after it goes wrong wherever it counts on those
// registers across a DOS call. The calls of the shell that runs CLOBBER.COM
// keep them: the shells of MS-DOS and FreeDOS count on them.
#include "resident.h"

extern "C" FarAddress clobberPrevious;
extern "C" uint16_t clobberShell;
extern "C" void clobberHandler();

int main(int, char**) {
  stayAsDosHandler(clobberHandler, clobberPrevious, clobberShell);
}
