// The runtime's printf formatting against the host's snprintf.
#include "format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "fake_write.h"

namespace {

constexpr DosHandle kHandle = 5;

int formatToStream(DosStream& stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int count = formatTo(stream, format, args);
  va_end(args);
  return count;
}

// What the formatter writes, and what the host's snprintf makes of the
// same format, each "\n" as CR LF as the stream writes it.
template <class... Args>
void expectAsSnprintf(const char* format, Args... args) {
  char expected[512];
  int expectedCount = snprintf(expected, sizeof expected, format, args...);
  std::string withCrLf;
  for (char c : std::string(expected))
    withCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  FakeHandle& handle = freshHandle(kHandle);
  char buffer[1024];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
  int count = formatToStream(stream, format, args...);
  streamFlush(stream);
  EXPECT_EQ(handle.written, withCrLf) << "format \"" << format << "\"";
  EXPECT_EQ(count, expectedCount) << "format \"" << format << "\"";
}

TEST(FormatTest, StringsAsTheHostFormatsThem) {
  expectAsSnprintf("plain text, no conversion\n");
  expectAsSnprintf("\n%s\n", "Brevlix - Norton Guides database title reader");
  expectAsSnprintf("%s is not a Norton Guides file!\n", "TOOLS.NG");
  expectAsSnprintf("[%s]", "");
  expectAsSnprintf("100%% [%s]", "\xe9\x1b\x7f");
}

TEST(FormatTest, NumbersAsTheHostFormatsThem) {
  expectAsSnprintf("\n%ld NG database files found\n", 150L);
  expectAsSnprintf("[%d][%d][%d]", 0, -7, INT_MAX);
  expectAsSnprintf("[%d]", INT_MIN);
  expectAsSnprintf("[%ld][%ld]", LONG_MAX, LONG_MIN);
}

TEST(FormatTest, ShowsADirectiveItDoesNotKnowAsItStands) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[64];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
  // Flags, widths and precisions are no part of the list.
  EXPECT_EQ(formatToStream(stream, "[%q][%-5s][%", 1), 12);
  streamFlush(stream);
  EXPECT_EQ(handle.written, "[%q][%-5s][%");
}

}  // namespace
