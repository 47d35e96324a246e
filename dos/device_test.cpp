// What the tool makes of DOS's device information words (AX=4400h): the
// console alone is shown text for a terminal, and only a file on a disk is
// read, the words being those DOS gives for each.
#include <gtest/gtest.h>

#include "dos.h"

namespace {

TEST(DeviceInfoTest, TellsTheConsoleAndDiskFilesFromOtherDevices) {
  constexpr int kNoWord = -1;  // the query failed
  const struct {
    const char* what;
    int info;
    bool console;
    bool diskFile;
  } cases[] = {
      {"CON", 0x80d3, true, false},
      {"a console of output alone", 0x8082, true, false},
      {"a console of input alone", 0x8081, false, false},
      {"NUL", 0x8084, false, false},
      {"PRN", 0xa8c0, false, false},
      {"AUX", 0x80c0, false, false},
      {"CLOCK$", 0x8088, false, false},
      {"a file on A:", 0x0000, false, true},
      {"a file on C:, not written to", 0x0042, false, true},
      // Bits 0 and 1 of a file's word are its drive, not the console's.
      {"a file on D:", 0x0003, false, true},
      {"no word", kNoWord, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isConsoleDevice(c.info), c.console);
    EXPECT_EQ(isDiskFile(c.info), c.diskFile);
  }
}

}  // namespace
