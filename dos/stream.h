// The standard streams of the DOS build: DOS handles written through a
// buffer, in text mode (each "\n" as CR LF) unless set to binary.
#ifndef BREVLIX_DOS_STREAM_H_
#define BREVLIX_DOS_STREAM_H_

#include <cstdarg>
#include <cstddef>

struct DosStream {
  int handle;
  char* buffer;
  size_t size;
  size_t used;
  // Fully buffered: the buffer is written out when full. Otherwise it is
  // written out at the end of every call that writes to the stream.
  bool fullyBuffered;
  bool failed;  // a write has failed; errno says why
  bool binary = false;  // bytes go out as given, "\n" without a CR
};

// Puts `length` bytes into the stream, each '\n' as CR LF unless the
// stream is binary.
void streamWrite(DosStream& stream, const char* bytes, size_t length);

// Writes out what the buffer holds. Returns false when that fails: DOS
// reports an error (errno EACCES, EBADF or EIO) or takes only part of the
// bytes, as it does when the disk is full (ENOSPC).
bool streamFlush(DosStream& stream);

// Formats as printf does and puts the text into the stream. Returns the
// number of characters formatted, or -1 when writing them failed.
int streamPrint(DosStream& stream, const char* format, va_list args);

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
                     bool fullyBuffered);

// Makes the stream binary from now on: every byte goes out as it is given.
void streamSetBinary(DosStream& stream);

#endif  // BREVLIX_DOS_STREAM_H_
