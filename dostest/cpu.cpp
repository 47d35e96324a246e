// CPU.COM, for the DOS tests in qemu: writes the CPU's family as a decimal
// line on the standard output (3 for a 386, 4 for a 486, 5 for a Pentium,
// ...), so that a test sees which CPU the machine emulates. A CPU whose
// EFLAGS.ID bit can be changed has CPUID, which tells the family; of the
// others, a 486 can change EFLAGS.AC and a 386 cannot.
#include <cstdint>
#include <cstdio>

namespace {

constexpr uint32_t kAlignmentCheckFlag = 1u << 18;
constexpr uint32_t kIdFlag = 1u << 21;
constexpr uint32_t kVersionLeaf = 1;
constexpr int kFamilyShift = 8;
constexpr uint32_t kFamilyMask = 0xf;
constexpr int kI386 = 3;
constexpr int kI486 = 4;

// Whether `flag` of EFLAGS can be changed; EFLAGS is left as it was.
bool flagChanges(uint32_t flag) {
  uint32_t before;
  uint32_t after;
  asm volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl %2, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      : "ri"(flag)
      : "cc");
  return ((before ^ after) & flag) != 0;
}

int family() {
  if (flagChanges(kIdFlag)) {
    uint32_t eax = kVersionLeaf;
    uint32_t ebx;
    uint32_t ecx = 0;
    uint32_t edx;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
    return static_cast<int>(eax >> kFamilyShift & kFamilyMask);
  }
  return flagChanges(kAlignmentCheckFlag) ? kI486 : kI386;
}

}  // namespace

int main(int, char**) {
  fprintf(stdout, "%d\n", family());
  return 0;
}
