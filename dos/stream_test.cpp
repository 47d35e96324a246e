// The standard streams' buffering, line ends and failures, over a DOS
// write that collects what it is given.
#include "stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_write.h"
#include "format.h"

namespace {

constexpr DosHandle kHandle = 1;

// Goes through streamPrint rather than formatTo, so the stream's buffering mode applies and a
// failed write comes back as -1.
int print(DosStream& stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int count = streamPrint(stream, format, args);
  va_end(args);
  return count;
}

// The count of 7 is of characters as formatted, before each "\n" becomes two bytes. The ten bytes
// that go out split as "a", CR, LF, "b", then CR, LF, "c", "d", then a last CR LF that waits for
// the flush.
TEST(StreamTest, EndsLinesInCrLfAcrossTheBuffersEdge) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[4];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
  // The CR of the second line end fills the buffer; its LF starts the next.
  EXPECT_EQ(print(stream, "a\nb\n%s", "cd\n"), 7);
  EXPECT_TRUE(streamFlush(stream));
  EXPECT_EQ(handle.written, "a\r\nb\r\ncd\r\n");
  EXPECT_EQ(handle.writeSizes, (std::vector<size_t>{4, 4, 2}));
}

TEST(StreamTest, WritesAFullBufferOnlyWhenFullOrFlushed) {
  FakeHandle& handle = freshHandle(kHandle);
  char small[8];
  DosStream stream =
      streamOver(kHandle, small, sizeof small, Buffering::kEachCall);
  char list[16];
  ASSERT_TRUE(streamSetBuffer(stream, list, sizeof list, Buffering::kFull));
  // Each line takes 6 bytes with its CR LF, 30 in all. The 16-byte buffer fills after two lines
  // and the "line" of the third, and the other 14 bytes stay held until the flush.
  for (int i = 0; i < 5; ++i)
    print(stream, "line\n");
  EXPECT_EQ(handle.writeSizes, (std::vector<size_t>{16}));
  EXPECT_TRUE(streamFlush(stream));
  EXPECT_EQ(handle.written, "line\r\nline\r\nline\r\nline\r\nline\r\n");
  EXPECT_EQ(handle.writeSizes, (std::vector<size_t>{16, 14}));
  // Nothing held, nothing written: a write of 0 bytes would cut a file.
  EXPECT_TRUE(streamFlush(stream));
  EXPECT_EQ(handle.writeSizes.size(), 2u);
}

TEST(StreamTest, AnUnbufferedStreamWritesEachCallAtItsEnd) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[8];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kEachCall);
  print(stream, "\n%s\n", "title");
  print(stream, "%s\n", "more than eight bytes");
  EXPECT_EQ(handle.written, "\r\ntitle\r\nmore than eight bytes\r\n");
  // The first call makes 9 bytes, written as 8 and 1; the second makes 23, written as 8, 8 and 7.
  // Text longer than the buffer goes out in pieces, and the end of the call writes the rest.
  EXPECT_EQ(handle.writeSizes, (std::vector<size_t>{8, 1, 8, 8, 7}));
}

TEST(StreamTest, PutsBytesAndSaysWhetherThisCallsWritesWentThrough) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[8];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kEachCall);
  EXPECT_TRUE(streamPut(stream, "TOOLS.NG -> x\n", 14));
  EXPECT_EQ(handle.written, "TOOLS.NG -> x\r\n");

  // The failed call's "y" is dropped, not kept for a retry: only "z" follows in what was written.
  // The next call returns true because streamCall judges its own writes alone, while `failed`
  // stays set from before.
  handle.error = 5;
  EXPECT_FALSE(streamPut(stream, "y\n", 2));
  handle.error = 0;
  EXPECT_TRUE(streamPut(stream, "z\n", 2));
  EXPECT_TRUE(stream.failed);
  EXPECT_EQ(handle.written, "TOOLS.NG -> x\r\nz\r\n");

  // Fully buffered, the bytes wait in the buffer until it is full.
  FakeHandle& full = freshHandle(kHandle);
  full.room = 3;
  DosStream buffered =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
  EXPECT_TRUE(streamPut(buffered, "abcd", 4));
  EXPECT_TRUE(full.writeSizes.empty());
  // With "abcd" held, six more bytes overrun the 8-byte buffer, so this call has to write. The
  // handle takes only 3 bytes, which makes it fail although nothing was flushed explicitly.
  EXPECT_FALSE(streamPut(buffered, "efghij", 6));
  EXPECT_EQ(full.written, "abc");
}

TEST(StreamTest, ClosesAfterWritingOutAndReportsTheFirstFailure) {
  // `room` is how many bytes the handle takes, against the 4 of "list"; `closeError` is the DOS
  // error that the close gives.
  struct Case {
    size_t room;
    int closeError;
    bool closedBefore;
    bool expected;
    int expectedErrno;
  } cases[] = {
      {100, 0, false, true, 0},
      {2, 0, false, false, ENOSPC},   // the flush fails, the close goes through
      {2, 5, false, false, ENOSPC},   // both fail: the flush is reported
      {100, 5, false, false, EACCES},  // the close fails
      {100, 0, true, false, EBADF},    // the handle was not open
  };
  for (const Case& c : cases) {
    FakeHandle& handle = freshHandle(kHandle);
    handle.room = c.room;
    handle.closeError = c.closeError;
    char buffer[8];
    DosStream stream =
        streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
    streamPut(stream, "list", 4);
    if (c.closedBefore) {
      handle.closed = true;
      // Empties the buffer so that the flush has nothing to write, and EBADF can come only from
      // the close.
      stream.used = 0;
    }
    // A close that succeeds must leave errno alone, which shows only if it starts at 0.
    errno = 0;
    EXPECT_EQ(streamClose(stream), c.expected) << c.room << " " << c.closeError;
    EXPECT_EQ(errno, c.expectedErrno) << c.room << " " << c.closeError;
    // Holds in the failing cases too: a failed flush must not keep the handle from being closed.
    EXPECT_TRUE(handle.closed);
  }
}

TEST(StreamTest, WritesOutWhatItHoldsBeforeTakingANewBuffer) {
  FakeHandle& handle = freshHandle(kHandle);
  char first[8];
  DosStream stream =
      streamOver(kHandle, first, sizeof first, Buffering::kFull);
  EXPECT_TRUE(streamPut(stream, "ab\n", 3));
  EXPECT_TRUE(handle.writeSizes.empty());
  char second[16];
  ASSERT_TRUE(streamSetBuffer(stream, second, sizeof second, Buffering::kFull));
  EXPECT_EQ(handle.written, "ab\r\n");
  // The old buffer is no longer the stream's.
  first[0] = '!';
  EXPECT_TRUE(streamPut(stream, "cd", 2));
  EXPECT_TRUE(streamFlush(stream));
  EXPECT_EQ(handle.written, "ab\r\ncd");
}

TEST(StreamTest, RefusesNoBuffer) {
  char buffer[8];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kEachCall);
  char other[8];
  // Either a null pointer or a size of 0 counts as no buffer, and the stream keeps the one it had.
  EXPECT_FALSE(streamSetBuffer(stream, nullptr, 8, Buffering::kFull));
  EXPECT_FALSE(streamSetBuffer(stream, other, 0, Buffering::kFull));
  EXPECT_EQ(stream.buffer, buffer);
  EXPECT_EQ(stream.size, sizeof buffer);
}

TEST(StreamTest, AShortWriteIsAFullDisk) {
  FakeHandle& handle = freshHandle(kHandle);
  handle.room = 5;
  char buffer[64];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kFull);
  // The print succeeds because its 10 bytes only wait in the buffer; the shortage shows at the
  // flush, when 5 of them are taken.
  EXPECT_EQ(print(stream, "%s\n", "TOOLS.NG"), 9);
  errno = 0;
  EXPECT_FALSE(streamFlush(stream));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(stream.failed);
  EXPECT_EQ(handle.written, "TOOLS");
}

TEST(StreamTest, ReportsDosErrorsAndKeepsTheFailure) {
  struct Case {
    int dosError;
    int expected;
  } cases[] = {{5, EACCES}, {6, EBADF}, {0x1f, EIO}};
  for (const Case& c : cases) {
    FakeHandle& handle = freshHandle(kHandle);
    handle.error = c.dosError;
    char buffer[8];
    DosStream stream =
        streamOver(kHandle, buffer, sizeof buffer, Buffering::kEachCall);
    errno = 0;
    // The 3 bytes fit in the buffer, so the write that fails is the one at the end of the call.
    EXPECT_EQ(print(stream, "x\n"), -1);
    EXPECT_EQ(errno, c.expected) << "DOS error " << c.dosError;

    // A later call that writes is counted again; the stream's error stays.
    handle.error = 0;
    EXPECT_EQ(print(stream, "y\n"), 2);
    EXPECT_TRUE(stream.failed);
    EXPECT_EQ(handle.written, "y\r\n");
  }
}

TEST(StreamTest, ABinaryStreamWritesEveryByteAsGiven) {
  FakeHandle& handle = freshHandle(kHandle);
  char buffer[8];
  DosStream stream =
      streamOver(kHandle, buffer, sizeof buffer, Buffering::kEachCall);
  EXPECT_FALSE(stream.binary);
  streamSetBinary(stream);
  // The literal is split after \x1a because the "D" would otherwise be read as another hex digit.
  // The nine bytes also exceed the buffer by one, so they stay unchanged across its edge.
  EXPECT_TRUE(streamPut(stream, "A\nB\rC\x1a" "D\r\n", 9));
  EXPECT_EQ(handle.written, "A\nB\rC\x1a" "D\r\n");
}

}  // namespace
