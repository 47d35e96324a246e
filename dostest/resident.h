// What the resident programs of the DOS tests (CLOBBER.COM, FAULT.COM)
// share: they put a handler of INT 21h before DOS's and stay resident.
#ifndef BREVLIX_DOSTEST_RESIDENT_H_
#define BREVLIX_DOSTEST_RESIDENT_H_

#include <cstdint>

#include "process.h"

// Makes `handler` the handler of INT 21h, with the handler before it in
// `previous` and the PSP of the shell that ran this program in `shell`,
// and ends, keeping the program's whole segment, where the handler and
// what it reads lie.
[[noreturn]] inline void stayAsDosHandler(void (*handler)(),
                                          FarAddress& previous,
                                          uint16_t& shell) {
  constexpr uint8_t kDosInterrupt = 0x21;
  constexpr uint16_t kResidentParagraphs = 0x1000;
  shell = dosPsp.parent;
  previous = dosInterruptVector(kDosInterrupt);
  dosSetInterruptVector(kDosInterrupt, handler);
  dosKeepResident(0, kResidentParagraphs);
}

#endif  // BREVLIX_DOSTEST_RESIDENT_H_
