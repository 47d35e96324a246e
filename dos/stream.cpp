/*
 * Gathers output in the stream's buffer, with CR put before each LF unless the stream is binary,
 * and hands it to DOS a buffer at a time. Bytes enter through putByte, which flushes a full buffer
 * first; streamFlush alone calls dosWrite. A failed write sets errno and `failed`, which nothing
 * here clears.
 */
#include "stream.h"

#include <cerrno>

#include "dos.h"

namespace {

constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;

int errnoOf(int dosError) {
  switch (dosError) {
    case kAccessDenied:
      return EACCES;
    case kInvalidHandle:
      return EBADF;
    default:
      return EIO;
  }
}

void putByte(DosStream& stream, char byte) {
  if (stream.used == stream.size)
    streamFlush(stream);
  stream.buffer[stream.used++] = byte;
}

}  // namespace

void streamWrite(DosStream& stream, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n' && !stream.binary)
      putByte(stream, '\r');
    putByte(stream, bytes[i]);
  }
}

bool streamFlush(DosStream& stream) {
  if (stream.used == 0)
    return true;
  unsigned written = 0;
  int error = dosWrite(stream.handle, stream.buffer, stream.used, written);
  bool whole = error == 0 && written == stream.used;
  // Emptied even when the write failed or fell short: putByte stores right after flushing and
  // needs the room. Bytes not taken are dropped.
  stream.used = 0;
  if (whole)
    return true;
  errno = error != 0 ? errnoOf(error) : ENOSPC;
  stream.failed = true;
  return false;
}

bool streamPut(DosStream& stream, const char* bytes, size_t length) {
  return streamCall(stream, [&] { streamWrite(stream, bytes, length); });
}

bool streamClose(DosStream& stream) {
  bool flushed = streamFlush(stream);
  int error = dosClose(stream.handle);
  // The first failure is the one reported.
  if (error == 0 || !flushed)
    return flushed;
  errno = errnoOf(error);
  return false;
}

void streamSetBinary(DosStream& stream) { stream.binary = true; }

bool streamSetBuffer(DosStream& stream, char* buffer, size_t size,
                     Buffering buffering) {
  if (buffer == nullptr || size == 0)
    return false;
  // Pending bytes lie in the old buffer, so they go out before it is replaced.
  streamFlush(stream);
  stream.buffer = buffer;
  stream.size = size;
  stream.buffering = buffering;
  return true;
}
