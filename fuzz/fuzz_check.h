// What the fuzzers share: a check that stops the run on a broken property,
// so that libFuzzer keeps the input that broke it.
#ifndef BREVLIX_FUZZ_CHECK_H_
#define BREVLIX_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                           \
  do {                                                                  \
    if (!(condition)) {                                                 \
      fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, \
              #condition);                                              \
      abort();                                                          \
    }                                                                   \
  } while (0)

#endif  // BREVLIX_FUZZ_CHECK_H_
