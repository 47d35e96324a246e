// The INT 21h call that the runtime's services are made of (dos.cpp, and
// process.cpp for the test programs): the registers of a call and the
// call itself, inlined where a service makes it.
#ifndef BREVLIX_DOS_INT21_H_
#define BREVLIX_DOS_INT21_H_

#include <cstdint>

namespace int21 {

// The registers of a call: AH the function, the rest as it says.
struct Registers {
  uint16_t ax;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

// Calls INT 21h with these registers, DS and ES being the program's own
// segment. Returns false when DOS reports a failure (carry set); the
// registers hold what DOS returned either way, AX the error code.
static inline bool call(Registers& r) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx),
                 "+d"(r.dx)
               :
               : "memory", "esi", "edi");
  return !failed;
}

// A call that returns 0 or DOS's error code.
static inline int errorOf(Registers r) { return call(r) ? 0 : r.ax; }

// A call that gives AX back in `result` when it succeeds.
static inline int withResult(Registers r, uint16_t& result) {
  if (!call(r))
    return r.ax;
  result = r.ax;
  return 0;
}

}  // namespace int21

#endif  // BREVLIX_DOS_INT21_H_
