// STATE.COM, for the DOS tests of a program's start: writes what the start
// code leaves for main, whatever the parent left, as a line on the
// standard output:
//
//   IF 1 DF 0 ESP 0
//
// the interrupt flag, the direction flag, and ESP's upper half in decimal.
#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t kInterruptFlag = 1u << 9;
constexpr uint32_t kDirectionFlag = 1u << 10;

}  // namespace

int main(int, char**) {
  uint32_t flags, stack;
  asm volatile("pushfl\n\t"
               "popl %0\n\t"
               "movl %%esp, %1"
               : "=r"(flags), "=r"(stack));
  fprintf(stdout, "IF %d DF %d ESP %d\n", (flags & kInterruptFlag) != 0,
          (flags & kDirectionFlag) != 0, static_cast<int>(stack >> 16));
  return 0;
}
