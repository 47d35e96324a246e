// SCREEN.COM, for the DOS tests: what a program wrote to the console
// stays only on the screen. This writes the screen's text to a file.
//
//   SCREEN FILE
//
// Each row of the text screen becomes a line, ending in CR LF, without its
// trailing spaces; the rows after the last that shows anything are left
// out. The bytes are the screen's own, in its code page (a 0x0A shown as
// its glyph would read as a line end).
#include <cstdio>

#include "process.h"

namespace {

// The colour text modes' memory: a character byte and a colour byte for
// each place, row by row.
constexpr uint16_t kTextSegment = 0xb800;
constexpr uint16_t kPlaceSize = 2;
// The BIOS's figures of the screen: the columns, and on EGA and later the
// number of the last row.
constexpr uint16_t kBiosSegment = 0x40;
constexpr uint16_t kColumnsOffset = 0x4a;
constexpr uint16_t kLastRowOffset = 0x84;
constexpr size_t kMostColumns = 132;
constexpr int kUsageStatus = 1;
constexpr int kFailureStatus = 2;

char row[kMostColumns];

bool isBlank(char c) { return c == ' ' || c == '\0'; }

// The row's text without its trailing blanks; returns its length.
size_t readRow(size_t number, size_t columns) {
  size_t length = 0;
  for (size_t column = 0; column < columns; ++column) {
    row[column] = static_cast<char>(dosFarByte(
        kTextSegment,
        static_cast<uint16_t>((number * columns + column) * kPlaceSize)));
    if (!isBlank(row[column]))
      length = column + 1;
  }
  return length;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "usage: SCREEN FILE\n");
    return kUsageStatus;
  }
  DosHandle handle;
  if (dosCreate(argv[1], handle) != 0) {
    fprintf(stderr, "SCREEN: cannot create %s\n", argv[1]);
    return kFailureStatus;
  }
  size_t columns = dosFarByte(kBiosSegment, kColumnsOffset);
  if (columns > kMostColumns)
    columns = kMostColumns;
  size_t rows = dosFarByte(kBiosSegment, kLastRowOffset) + 1u;
  size_t shown = 0;
  for (size_t number = 0; number < rows; ++number) {
    if (readRow(number, columns) > 0)
      shown = number + 1;
  }

  char buffer[256];
  DosStream file = streamOver(handle, buffer, sizeof buffer, Buffering::kFull);
  for (size_t number = 0; number < shown; ++number) {
    streamWrite(file, row, readRow(number, columns));
    streamWrite(file, "\n", 1);
  }
  bool written = streamFlush(file) && !file.failed;
  dosClose(handle);
  return written ? 0 : kFailureStatus;
}
