// The pool's threads, lock and clock on POSIX systems.
#include "readahead.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

pthread_t workers[kPoolThreads];
unsigned started = 0;
pthread_mutex_t poolLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t workWaits = PTHREAD_COND_INITIALIZER;
pthread_cond_t fileRead = PTHREAD_COND_INITIALIZER;

void* runWorker(void* work) {
  reinterpret_cast<void (*)()>(work)();
  return nullptr;
}

}  // namespace

namespace pool {

void lock() { pthread_mutex_lock(&poolLock); }
void unlock() { pthread_mutex_unlock(&poolLock); }
void waitForWork() { pthread_cond_wait(&workWaits, &poolLock); }
void waitForRead() { pthread_cond_wait(&fileRead, &poolLock); }
void signalWork() { pthread_cond_signal(&workWaits); }
void signalAllWork() { pthread_cond_broadcast(&workWaits); }
void signalRead() { pthread_cond_signal(&fileRead); }

bool startWorker(void (*work)()) {
  pthread_attr_t attributes;
  if (started == kPoolThreads || pthread_attr_init(&attributes) != 0)
    return false;
  pthread_attr_setstacksize(&attributes, kWorkerStack);
  const bool created =
      pthread_create(&workers[started], &attributes, runWorker,
                     reinterpret_cast<void*>(work)) == 0;
  pthread_attr_destroy(&attributes);
  started += created;
  return created;
}

void joinWorkers() {
  for (unsigned i = 0; i < started; ++i)
    pthread_join(workers[i], nullptr);
  started = 0;
}

long long now() {
  timespec time;
  clock_gettime(CLOCK_MONOTONIC, &time);
  return time.tv_sec * 1000000LL + time.tv_nsec / 1000;
}

// The search closes its directory when it reaches the end, while the
// pool may still be reading the last of its files.
bool holdPlace(FoundPlace& place) {
  if (place.dir < 0)
    return false;
  place.dir = dup(place.dir);
  return place.dir >= 0;
}

void releasePlace(FoundPlace& place) {
  close(place.dir);
  place.dir = -1;
}

}  // namespace pool
