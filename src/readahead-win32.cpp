// The pool's threads, lock and clock on Windows.
#include "readahead.h"

#include <windows.h>

namespace {

// The first `started` entries hold handles that joinWorkers() has still to close.
HANDLE workers[kPoolThreads];
unsigned started = 0;
SRWLOCK poolLock = SRWLOCK_INIT;
CONDITION_VARIABLE workWaits = CONDITION_VARIABLE_INIT;
CONDITION_VARIABLE fileRead = CONDITION_VARIABLE_INIT;

DWORD WINAPI runWorker(void* work) {
  reinterpret_cast<void (*)()>(work)();
  return 0;
}

}  // namespace

namespace pool {

void lock() { AcquireSRWLockExclusive(&poolLock); }
void unlock() { ReleaseSRWLockExclusive(&poolLock); }
// Gives up poolLock while asleep and holds it again on return. A wake can come without cause, so
// work() tests its condition in a loop.
void waitForWork() {
  SleepConditionVariableSRW(&workWaits, &poolLock, INFINITE, 0);
}
void waitForRead() {
  SleepConditionVariableSRW(&fileRead, &poolLock, INFINITE, 0);
}
void signalWork() { WakeConditionVariable(&workWaits); }
void signalAllWork() { WakeAllConditionVariable(&workWaits); }
void signalRead() { WakeConditionVariable(&fileRead); }

bool startWorker(void (*work)()) {
  if (started == kPoolThreads)
    return false;
  // With the flag, kWorkerStack is the stack's reserved address space, not the memory committed at
  // the start.
  workers[started] =
      CreateThread(nullptr, kWorkerStack, runWorker,
                   reinterpret_cast<void*>(work),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (workers[started] == nullptr)
    return false;
  ++started;
  return true;
}

// Waits without limit, so endPool() sets poolEnding and wakes the workers first, and has let go of
// the lock.
void joinWorkers() {
  for (unsigned i = 0; i < started; ++i) {
    WaitForSingleObject(workers[i], INFINITE);
    CloseHandle(workers[i]);
  }
  started = 0;
}

long long now() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0)
    QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest are scaled apart, lest a large count overflow: at 10,000,000 ticks
  // a second, 25,000,000 give 2,000,000 + 500,000 us.
  return count.QuadPart / frequency.QuadPart * 1000000LL +
         count.QuadPart % frequency.QuadPart * 1000000LL / frequency.QuadPart;
}

// Files are opened by their paths here: there is no directory to hold.
bool holdPlace(FoundPlace& /*place*/) { return true; }
void releasePlace(FoundPlace& /*place*/) {}

}  // namespace pool
