// The standard streams of the DOS build: DOS handles written through a
// buffer, in text mode (each "\n" as CR LF) unless set to binary.
#ifndef BREVLIX_DOS_STREAM_H_
#define BREVLIX_DOS_STREAM_H_

#include <cstddef>

#include "dos.h"

// When a stream writes out its buffer: when it is full, or at the end of
// every call that writes to the stream.
enum class Buffering { kFull, kEachCall };

struct DosStream {
  DosHandle handle = 0;
  char* buffer = nullptr;
  size_t size = 0;
  size_t used = 0;
  Buffering buffering = Buffering::kEachCall;
  bool failed = false;  // a write has failed; errno says why
  bool binary = false;  // bytes go out as given, "\n" without a CR
};

// A stream that writes to `handle` through `buffer`, of `size` bytes.
constexpr DosStream streamOver(DosHandle handle, char* buffer, size_t size,
                               Buffering buffering) {
  DosStream stream;
  stream.handle = handle;
  stream.buffer = buffer;
  stream.size = size;
  stream.buffering = buffering;
  return stream;
}

// Puts `length` bytes into the stream, each '\n' as CR LF unless the
// stream is binary.
void streamWrite(DosStream& stream, const char* bytes, size_t length);

// Writes out what the buffer holds. Returns false when that fails: DOS
// reports an error (errno EACCES, EBADF or EIO) or takes only part of the
// bytes, as it does when the disk is full (ENOSPC).
bool streamFlush(DosStream& stream);

// Runs `put`, which puts text into the stream with streamWrite, and writes
// the text out at its end unless the stream is fully buffered. Returns
// whether every write that this call made went through; the stream's
// error stays set either way.
template <class Put>
bool streamCall(DosStream& stream, Put put) {
  bool failedBefore = stream.failed;
  stream.failed = false;
  put();
  if (stream.buffering == Buffering::kEachCall)
    streamFlush(stream);
  bool failed = stream.failed;
  stream.failed = failed || failedBefore;
  return !failed;
}

// Puts `length` bytes into the stream as streamWrite does, and writes them
// out unless the stream is fully buffered. Returns false when a write that
// this call made failed.
bool streamPut(DosStream& stream, const char* bytes, size_t length);

// Writes out what the buffer holds and closes the handle (AH=3Eh). Returns
// false when either fails, with errno saying why the first did (EBADF for
// a handle that was not open).
bool streamClose(DosStream& stream);

// Makes the stream use `buffer`, of `size` bytes, from now on, after
// writing out what it holds. Returns false, changing nothing, when there
// is no buffer.
bool streamSetBuffer(DosStream& stream, char* buffer, size_t size,
                     Buffering buffering);

// Makes the stream binary from now on: every byte goes out as it is given.
void streamSetBinary(DosStream& stream);

#endif  // BREVLIX_DOS_STREAM_H_
