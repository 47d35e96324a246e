// The runtime's printf formatting against the host's snprintf.
#include "format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "fake_write.h"

namespace {

constexpr int kHandle = 5;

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
  DosStream stream = {kHandle, buffer, sizeof buffer, 0, true, false};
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
  expectAsSnprintf("[%5s][%-5s][%2s]", "ab", "ab", "abcdef");
  expectAsSnprintf("[%.3s][%.0s][%.10s]", "abcdef", "abc", "abc");
  expectAsSnprintf("[%-12.*s] -> [%.*s]\n", 8, "TOOLS.NG", 3, "DOS Tools");
  expectAsSnprintf("[%-12.*s]", 12, "ABCDEFGH.NGX");
  expectAsSnprintf("[%-12.*s]", 13, "ABCDEFGHI.NGXY");
  expectAsSnprintf("[%.*s%*s]", 8, "TOOLS.NG", 4, "");
  expectAsSnprintf("[%*s][%*s]", -4, "a", 0, "b");
  expectAsSnprintf("[%.*s]", -1, "negative precision: none");
  expectAsSnprintf("100%% [%s]", "\xe9\x1b\x7f");
}

TEST(FormatTest, NumbersAsTheHostFormatsThem) {
  expectAsSnprintf("\n%ld NG database files found\n", 150L);
  expectAsSnprintf("[%d][%d][%d]", 0, -7, INT_MAX);
  expectAsSnprintf("[%d]", INT_MIN);
  expectAsSnprintf("[%ld][%ld]", LONG_MAX, LONG_MIN);
  expectAsSnprintf("[%5d][%-5d][%1d]", 42, -42, 12345);
}

TEST(FormatTest, ShowsADirectiveItDoesNotKnowAsItStands) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[64];
  DosStream stream = {kHandle, buffer, sizeof buffer, 0, true, false};
  EXPECT_EQ(formatToStream(stream, "[%q][%", 1), 6);
  streamFlush(stream);
  EXPECT_EQ(handle.written, "[%q][%");
}

}  // namespace
