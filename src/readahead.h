// Reading the headers of found files ahead of the list.
//
// The list is printed in the order in which a search finds its files. On
// storage that answers fast each file is read in its turn, by the thread
// that prints it. Where files come slowly, as from a network share or a
// cold disk, a small pool of threads reads the headers of the files found
// next, a bounded window of them, while the list waits for the first; the
// list still takes them in the order found. The pool starts with the
// first slow files of a run and serves the rest of it (readahead.cpp says
// how slow, and why).
//
// On DOS every file is read in its turn.
#ifndef BREVLIX_READAHEAD_H_
#define BREVLIX_READAHEAD_H_

#include <cstddef>
#include <sys/types.h>

#include "dosdir.h"
#include "guide_header.h"

// A found file, its header read: `length` bytes of it, or -1 when the file
// could not be opened or read.
struct FoundFile {
  const char* name;  // the found name
  char header[kHeaderSize];
  ssize_t length;
};

// The pool's threads, and the found files handed to it that the list has
// not taken yet (readahead.cpp says why so many). After a failed write of
// the list, only the files that the pool has begun to read are opened, at
// most one a thread.
inline constexpr unsigned kPoolThreads = 64;
inline constexpr size_t kReadAheadWindow = 128;
// A worker's stack: a read needs a path and a few frames, where the
// systems' default reserves a megabyte or more a thread.
inline constexpr size_t kWorkerStack = 64 * 1024;

#ifdef BREVLIX_DOS
// On DOS every file is read in its turn, by the one thread there is; the
// calls are those below.
// The file read, and whether it waits to be taken.
inline FoundFile foundInTurn;
inline bool foundWaits = false;

inline void beginReadAhead(const char* /*drive*/, const char* /*dir*/) {}

inline void readAhead(const ffblk& record, const char* path) {
  foundInTurn.name = record.ff_name;
  foundInTurn.length = readFoundFile(record, path, foundInTurn.header,
                                     sizeof foundInTurn.header);
  foundWaits = true;
}

inline const FoundFile* nextRead(bool /*all*/) {
  if (!foundWaits)
    return nullptr;
  foundWaits = false;
  return &foundInTurn;
}

// nextRead has taken the one file there was.
inline void endReadAhead() {}
#else
// Begins the files of one search, whose paths are `drive` and `dir`
// followed by a found name. Both stay as they are until endReadAhead.
void beginReadAhead(const char* drive, const char* dir);

// Takes the file that `record` found last, at `path`: reads it now, or
// hands it to the pool. Called only while nextRead(false) has given every
// file it had.
void readAhead(const ffblk& record, const char* path);

// The next file taken, in the order taken, once its header is read; or
// nullptr when there is none. With `all`, it waits for every file taken;
// otherwise only while the pool's window is full, and nullptr says that
// another file can be taken.
const FoundFile* nextRead(bool all);

// Ends the files of the search: the pool reads none of them that it has
// not begun to read, and those it has begun are read and closed before
// this returns.
void endReadAhead();

// What each platform gives the pool (readahead-posix.cpp,
// readahead-win32.cpp): one lock, a signal for the workers that a file
// waits to be read and one for the list that a file has been read, the
// start of a worker, a clock and a hold on the directory of a search.
namespace pool {
void lock();
void unlock();
// Wait, with the lock held, until signalled, and hold the lock again.
void waitForWork();
void waitForRead();
void signalWork();
void signalAllWork();
void signalRead();
// Starts a thread that runs `work`; false when the system starts none.
bool startWorker(void (*work)());
// Waits for the threads started to end, once told to.
void joinWorkers();
// A monotonic clock, in microseconds.
long long now();
// A place whose directory stays open until releasePlace, whatever the
// search does with its own: false when none can be had.
bool holdPlace(FoundPlace& place);
void releasePlace(FoundPlace& place);
}  // namespace pool
#endif

#endif  // BREVLIX_READAHEAD_H_
