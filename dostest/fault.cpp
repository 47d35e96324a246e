// FAULT.COM, for the DOS tests: stays resident with a handler of INT 21h
// (fault.S) that makes some calls fail as a DOS may, on a network drive or
// with SHARE loaded, where another program holds the files open:
//
// - an open in compatibility mode fails with error 32, a sharing
//   violation, as it does where another program has the file open and
//   lets others only read it; an open that denies nothing works;
// - AX=4400h on the standard output fails with error 1, and DX holds the
//   console's device word, as a failed call need not keep DX;
// - closing the standard output closes it, and then reports error 29, a
//   write fault, as a drive does that writes a file's data only then.
//
// The calls of the shell that runs FAULT.COM go to DOS as they are.
#include "resident.h"

extern "C" FarAddress faultPrevious;
extern "C" uint16_t faultShell;
extern "C" void faultHandler();

int main(int, char**) {
  stayAsDosHandler(faultHandler, faultPrevious, faultShell);
}
