// The pool's threads, lock and clock on Windows.
#include "readahead.h"

#include <windows.h>

namespace {

// A read needs a path and a few frames; the default reserves a megabyte
// a thread.
constexpr SIZE_T kWorkerStack = 64 * 1024;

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
void waitForWork() { SleepConditionVariableSRW(&workWaits, &poolLock, INFINITE, 0); }
void waitForRead() { SleepConditionVariableSRW(&fileRead, &poolLock, INFINITE, 0); }
void signalWork() { WakeConditionVariable(&workWaits); }
void signalRead() { WakeConditionVariable(&fileRead); }

bool startWorker(void (*work)()) {
  HANDLE thread =
      CreateThread(nullptr, kWorkerStack, runWorker,
                   reinterpret_cast<void*>(work),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr)
    return false;
  CloseHandle(thread);
  return true;
}

long long now() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0)
    QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart / frequency.QuadPart * 1000000LL +
         count.QuadPart % frequency.QuadPart * 1000000LL / frequency.QuadPart;
}

// Files are opened by their paths here: there is no directory to hold.
bool holdPlace(FoundPlace& /*place*/) { return true; }
void releasePlace(FoundPlace& /*place*/) {}

}  // namespace pool
