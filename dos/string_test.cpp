// The runtime's mem and str functions against the host's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/cstring"

namespace {

// Runs the dosrt_ functions and the host's namesakes on equal inputs and compares the buffers,
// pointers or results they give, with sizes of zero, overlapping moves, bytes above 0x7f and an
// unterminated array among the cases.
TEST(DosStringTest, CopiesMovesAndFillsAsTheHostDoes) {
  const std::string source = "0123456789abcdef";
  for (size_t size : {0, 1, 7, 16}) {
    char ours[17] = {}, host[17] = {};
    EXPECT_EQ(dosrt_memcpy(ours, source.data(), size), ours);
    memcpy(host, source.data(), size);
    // All 16 bytes are compared, so a write past `size` would show among the zeros.
    EXPECT_EQ(std::string(ours, 16), std::string(host, 16)) << size;
    // Only the low byte of 0x1ff, 0xff, is stored.
    EXPECT_EQ(dosrt_memset(ours, 0x1ff, size), ours);
    memset(host, 0x1ff, size);
    EXPECT_EQ(std::string(ours, 16), std::string(host, 16)) << size;
  }
  // Overlapping either way: left, right and onto itself.
  for (int shift : {-3, 3, 0}) {
    std::string ours = source, host = source;
    // The 8 bytes at 5 go to 2, 8 or 5; from 8 they end at the string's last byte.
    size_t to = 5 + shift;
    EXPECT_EQ(dosrt_memmove(&ours[to], &ours[5], 8), &ours[to]);
    memmove(&host[to], &host[5], 8);
    EXPECT_EQ(ours, host) << shift;
  }
}

TEST(DosStringTest, ComparesBytesUnsigned) {
  struct Case {
    const char *a, *b;
    size_t size;
  } cases[] = {
      {"abc", "abc", 3}, {"abc", "abd", 3}, {"abd", "abc", 3},
      {"abc", "abd", 2}, {"\x80", "\x7f", 1}, {"x", "y", 0},
  };
  for (const Case& c : cases) {
    int host = memcmp(c.a, c.b, c.size);
    int ours = dosrt_memcmp(c.a, c.b, c.size);
    // Only the signs must agree, as the size of a nonzero result is left open.
    EXPECT_EQ((ours > 0) - (ours < 0), (host > 0) - (host < 0))
        << c.a << " " << c.b << " " << c.size;
  }
}

TEST(DosStringTest, MeasuresAndSearchesStrings) {
  for (const char* text : {"", "a", "TOOLS.NG", "a.b.ng"}) {
    EXPECT_EQ(dosrt_strlen(text), strlen(text)) << text;
    for (size_t limit : {0, 1, 5, 100})
      EXPECT_EQ(dosrt_strnlen(text, limit), strnlen(text, limit)) << text;
    // Searching for '\0' finds the terminator itself; a missing character gives null.
    for (char c : {'.', 'a', 'z', '\0'})
      EXPECT_EQ(dosrt_strrchr(text, c), strrchr(text, c)) << text << c;
  }
  // strnlen reads no byte past its limit: there is no zero here.
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(dosrt_strnlen(unterminated, sizeof unterminated), 4u);
}

}  // namespace
