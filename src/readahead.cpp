// The files of a search, read in their turn or by the pool, and the switch
// from the one to the other.
#include "readahead.h"

#include <cstdlib>
#include <cstring>

namespace {

// The switch. One read in kSampleEvery is timed, from the open of the
// file to its close, so that the time is the storage's alone: a slow
// program (a build with sanitizers, valgrind) does not count. On a hot
// cache a read takes 2 to 3 us here, on a cold disk 40 us and up, on a
// network share a round trip or two. A read slower than kSlowRead counts
// as slow, and kSlowReads of them in a row start the pool: on a busy
// machine a hot cache has reads that the system holds back, now and then
// a few close together, and there threads cost more than they save. With
// two in a row the pool started in 2 of 5 runs over 100,000 hot files,
// with eight in none of 20. At a millisecond a round trip, the 32 files
// read in turn before the pool starts take 64 ms.
constexpr unsigned kSampleEvery = 4;
constexpr long long kSlowRead = 20;  // microseconds
constexpr unsigned kSlowReads = 8;

// The pool (kPoolThreads). Each thread waits in one call at a time, so the
// threads are the reads in flight. On a file system that waits 1 ms an
// operation, 2,000 files read in turn take 4.6 s, and with 8, 16, 32 and
// 64 threads 0.65, 0.37, 0.24 and 0.19 s; at 200 us 64 threads gain
// nothing over 32, and a cold disk little past 16. Each thread costs a
// few KiB of memory, most of it the pages of its stack that a read
// touches. The window holds twice the threads, so that the list finds the
// next files read while the threads read those after them
// (docs/benchmark.md).
static_assert(kReadAheadWindow >= 2 * kPoolThreads);

// One file of the window.
struct Slot {
  FoundFile file;
  char name[kFoundNameSize];
  FoundPlace place;
  bool read;
};

// The file read in its turn.
FoundFile current;
bool currentTaken = false;

// The switch's count.
unsigned sinceSample = 0;
unsigned slowReads = 0;

bool poolRunning = false;
bool poolEnding = false;
// The search's drive and directory, for the paths of its files.
const char* searchDrive;
const char* searchDir;
// Its directory, held open for the pool while the search goes on, once it
// has handed the pool a file.
FoundPlace held;
bool holding = false;
bool holdRefused = false;

// The window, a ring. Files are taken in, begun by a worker and given to
// the list in that order; these are their counts so far. Guarded by the
// pool's lock.
Slot window[kReadAheadWindow];
size_t taken = 0;
size_t begun = 0;
size_t given = 0;
unsigned reading = 0;  // files begun and not yet read

Slot& slotOf(size_t count) { return window[count % kReadAheadWindow]; }

// A worker: reads the files of the window in the order taken, until the
// pool ends.
void work() {
  for (;;) {
    pool::lock();
    while (begun == taken && !poolEnding)
      pool::waitForWork();
    if (poolEnding) {
      pool::unlock();
      return;
    }
    Slot& slot = slotOf(begun++);
    ++reading;
    pool::unlock();

    char path[kHostLimits.path];
    slot.file.length =
        fnmerge(path, sizeof path, searchDrive, searchDir, slot.name, nullptr)
            ? readFoundFile(slot.place, slot.name, path, slot.file.header,
                            sizeof slot.file.header)
            : -1;

    pool::lock();
    slot.read = true;
    --reading;
    pool::unlock();
    pool::signalRead();
  }
}

// At exit the workers wait for files that do not come: they are ended,
// so that the run leaves nothing behind.
void endPool() {
  pool::lock();
  poolEnding = true;
  pool::unlock();
  pool::signalAllWork();
  pool::joinWorkers();
}

void startPool() {
  for (unsigned i = 0; i < kPoolThreads; ++i) {
    if (!pool::startWorker(work))
      break;
    poolRunning = true;
  }
  if (poolRunning)
    atexit(endPool);
}

void readInTurn(const ffblk& record, const char* path) {
  current.name = record.ff_name;
  current.length =
      readFoundFile(record, path, current.header, sizeof current.header);
  currentTaken = true;
}

// Reads a file in its turn, timing one in kSampleEvery, and starts the
// pool once reads are slow.
void readTimed(const ffblk& record, const char* path) {
  if (++sinceSample < kSampleEvery) {
    readInTurn(record, path);
    return;
  }
  sinceSample = 0;
  const long long start = pool::now();
  readInTurn(record, path);
  slowReads = pool::now() - start > kSlowRead ? slowReads + 1 : 0;
  if (slowReads == kSlowReads)
    startPool();
}

// Holds the search's directory for the pool the first time it is given a
// file of the search; false when that is refused.
bool holdDirectoryOf(const ffblk& record) {
  if (!holding && !holdRefused) {
    held = placeOf(record);
    holding = pool::holdPlace(held);
    holdRefused = !holding;
  }
  return holding;
}

void handToPool(const ffblk& record) {
  Slot& slot = slotOf(taken);
  const size_t length = strnlen(record.ff_name, kFoundNameSize - 1);
  memcpy(slot.name, record.ff_name, length);
  slot.name[length] = '\0';
  slot.file.name = slot.name;
  slot.place = placeOf(record);
  slot.place.dir = held.dir;
  slot.read = false;
  pool::lock();
  ++taken;
  pool::unlock();
  pool::signalWork();
}

}  // namespace

void beginReadAhead(const char* drive, const char* dir) {
  searchDrive = drive;
  searchDir = dir;
}

void readAhead(const ffblk& record, const char* path) {
  if (!poolRunning)
    readTimed(record, path);
  else if (holdDirectoryOf(record))
    handToPool(record);
  else
    readInTurn(record, path);
}

const FoundFile* nextRead(bool all) {
  if (currentTaken) {
    currentTaken = false;
    return &current;
  }
  if (!poolRunning)
    return nullptr;
  pool::lock();
  while (given < taken && !slotOf(given).read &&
         (all || taken - given == kReadAheadWindow))
    pool::waitForRead();
  const FoundFile* next =
      given < taken && slotOf(given).read ? &slotOf(given++).file : nullptr;
  pool::unlock();
  return next;
}

void endReadAhead() {
  currentTaken = false;
  if (!poolRunning)
    return;
  pool::lock();
  taken = begun;
  while (reading > 0)
    pool::waitForRead();
  given = taken;
  pool::unlock();
  if (holding)
    pool::releasePlace(held);
  holding = false;
  holdRefused = false;
}
