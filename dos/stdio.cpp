// The standard streams and the stdio functions the tool calls.
#include <cstdio>

#include "format.h"

namespace {

// Until a program gives a buffer of its own, each call's text is put
// together here and written at its end, a line in one write.
constexpr size_t kCallBufferSize = 128;
char outputCallBuffer[kCallBufferSize];
char errorCallBuffer[kCallBufferSize];

DosStream standardOutput = streamOver(kStandardOutput, outputCallBuffer,
                                      kCallBufferSize, Buffering::kEachCall);
DosStream standardError = streamOver(kStandardError, errorCallBuffer,
                                     kCallBufferSize, Buffering::kEachCall);

}  // namespace

FILE* const stdout = &standardOutput;
FILE* const stderr = &standardError;

extern "C" {

int fprintf(FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int count = streamPrint(*stream, format, args);
  va_end(args);
  return count;
}

int setvbuf(FILE* stream, char* buffer, int mode, size_t size) {
  if (mode != _IOFBF && mode != _IONBF)
    return EOF;
  Buffering buffering =
      mode == _IOFBF ? Buffering::kFull : Buffering::kEachCall;
  return streamSetBuffer(*stream, buffer, size, buffering) ? 0 : EOF;
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  return streamPut(*stream, static_cast<const char*>(bytes), size * count)
             ? count
             : 0;
}

int fflush(FILE* stream) { return streamFlush(*stream) ? 0 : EOF; }

int fclose(FILE* stream) { return streamClose(*stream) ? 0 : EOF; }

int ferror(FILE* stream) { return stream->failed; }

int fileno(FILE* stream) { return stream->handle; }

}  // extern "C"
