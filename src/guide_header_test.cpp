// Tests of what a header's bytes say: guide or not, and the title.
#include "guide_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SignatureCase {
  std::string bytes;
  bool guide;
};

TEST(GuideHeaderTest, KnowsAGuideByItsWholeSignature) {
  const SignatureCase cases[] = {
      {std::string("NG\0", 3), true},
      {std::string("EH\0", 3), true},
      {std::string("NG\0rest", 7), true},
      {"NGx", false},
      {"EHx", false},
      {std::string("ng\0", 3), false},
      {std::string("EG\0", 3), false},  // one half of each signature
      {std::string("NH\0", 3), false},
      {std::string("\0NG", 3), false},
      {"NG", false},
      {"", false},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE("bytes '" + c.bytes + "'");
    EXPECT_EQ(isGuide(c.bytes.data(), c.bytes.size()), c.guide);
  }
  // Only the bytes that were read count.
  EXPECT_FALSE(isGuide("NG", 2));
  EXPECT_FALSE(isGuide(std::string("NG\0", 3).data(), 2));
}

struct TitleCase {
  const char* what;
  std::string field;  // the bytes read from the title field
  std::string title;
};

// The title of a header whose first bytes, up to the end of `field`, were
// read; the bytes of the buffer past them, and the title buffer before the
// call, hold garbage that must not show.
std::string titleRead(const std::string& field) {
  std::string header(kHeaderSize, 'x');
  header.replace(0, 3, std::string("NG\0", 3));
  header.replace(kTitleOffset, field.size(), field);
  char title[kTitleSize];
  memset(title, 'y', sizeof title);
  const size_t length = titleOf(header.data(), kTitleOffset + field.size(), title);
  EXPECT_LE(length, kTitleSize);
  return std::string(title, length);
}

TEST(GuideHeaderTest, TakesTheTitleFromTheBytesRead) {
  const TitleCase cases[] = {
      {"no title byte", "", "<UNTITLED>"},
      {"one byte", "A", "AUNTITLED>"},
      {"four bytes", "ABCD", "ABCDITLED>"},
      {"a zero among them", std::string("AB\0D", 4), "AB"},
      {"as long as <UNTITLED>", "ABCDEFGHIJ", "ABCDEFGHIJ"},
      {"one longer", "ABCDEFGHIJK", "ABCDEFGHIJK"},
      {"twenty", std::string(20, 'T'), std::string(20, 'T')},
      {"empty", std::string(kTitleSize, '\0'), ""},
      {"ended by a zero", std::string(40, 'f') + std::string("\0garbage", 8),
       std::string(40, 'f')},
      {"the whole field", std::string(kTitleSize, 't'),
       std::string(kTitleSize, 't')},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(titleRead(c.field), c.title);
  }
}

TEST(GuideHeaderTest, GivesNoTitleFromAHeaderEndingBeforeTheField) {
  for (size_t length : {size_t{0}, size_t{3}, kTitleOffset}) {
    SCOPED_TRACE(length);
    const std::string header(kHeaderSize, 'x');
    char title[kTitleSize];
    memset(title, 'y', sizeof title);
    const size_t shown = titleOf(header.data(), length, title);
    EXPECT_EQ(std::string(title, shown), "<UNTITLED>");
  }
}

}  // namespace
