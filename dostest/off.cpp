// OFF.COM, for the DOS tests in qemu: ends the virtual machine at the end
// of a batch, through the debug-exit device the tests give it (qemu's
// isa-debug-exit at port F4h), and qemu exits with status 3, which qemu
// itself never gives (it gives 1 for its own errors). What the batch
// wrote is on the disk by then: DOS writes a file's buffers when it is
// closed.
//
//   OFF
//
// Where there is no such device the byte goes nowhere: OFF says so and
// ends with status 1, and the batch goes on.
#include <cstdint>
#include <cstdio>

namespace {

constexpr uint16_t kDebugExitPort = 0xf4;
// qemu exits with this byte shifted left, plus one: 3.
constexpr uint8_t kExitByte = 1;
constexpr int kNoDeviceStatus = 1;

}  // namespace

int main(int, char**) {
  asm volatile("outb %0, %1" : : "a"(kExitByte), "Nd"(kDebugExitPort));
  fprintf(stderr, "OFF: no debug-exit device at port F4h\n");
  return kNoDeviceStatus;
}
