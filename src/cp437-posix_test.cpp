// The code page 437 table, every entry, against the C library's own
// conversion from CP437.
#include "cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "test_util-posix.h"

namespace {

// The code point of `byte` in CP437 by iconv, or -1 when iconv cannot say.
long iconvCodePoint(iconv_t cd, unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  char32_t out[1];
  char* inPtr = in;
  size_t inLeft = sizeof in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
      outLeft != 0)
    return -1;
  return static_cast<long>(out[0]);
}

TEST(Cp437Test, MapsEveryByteOfTheUpperHalfAsIconvDoes) {
  // A static C library loads iconv's converters from the system's own,
  // which under an emulator are another machine's; the table is the same
  // on every machine.
  SKIP_UNLESS(!underEmulator(), kConvertersUnderEmulator);
  // UTF-32 in the machine's own byte order.
  const char* utf32 =
      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-32LE" : "UTF-32BE";
  iconv_t cd = iconv_open(utf32, "CP437");
  SKIP_UNLESS(cd != reinterpret_cast<iconv_t>(-1), kNoCp437Conversion);
  for (size_t i = 0; i < kCp437HighSize; ++i) {
    const unsigned char byte = static_cast<unsigned char>(kCp437HighStart + i);
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << unsigned{byte});
    EXPECT_EQ(static_cast<long>(kCp437High[i]), iconvCodePoint(cd, byte));
  }
  iconv_close(cd);
}

}  // namespace
