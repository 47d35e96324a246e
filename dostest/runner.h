// What the runners of the DOS tests (DOSRUN.COM, LEAVE.COM, PARENT.COM)
// share: a command tail that holds their own words first and then the
// rest, byte for byte, as the tail of the program they run; and the run
// itself.
#ifndef BREVLIX_DOSTEST_RUNNER_H_
#define BREVLIX_DOSTEST_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "process.h"

// A child's command tail: its length, at most 126 characters, and CR.
struct CommandTail {
  uint8_t length;
  char text[sizeof dosPsp.tail];
};

// The runner's own command tail, read a word at a time; what follows the
// last word read, from its separator on, becomes the child's tail.
struct TailReader {
  static constexpr char kCarriageReturn = '\r';

  const char* tail = dosPsp.tail;
  size_t length = dosPsp.tailLength < sizeof dosPsp.tail ? dosPsp.tailLength
                                                         : sizeof dosPsp.tail;
  size_t at = 0;

  bool isEnd(size_t i) const { return i >= length || tail[i] == kCarriageReturn; }

  // Puts the next word into `word`, of sizeof dosPsp.tail + 1 bytes.
  bool next(char* word) {
    while (!isEnd(at) && tail[at] == ' ')
      ++at;
    size_t start = at;
    while (!isEnd(at) && tail[at] != ' ')
      ++at;
    memcpy(word, tail + start, at - start);
    word[at - start] = '\0';
    return at > start;
  }

  void restInto(CommandTail& child) const {
    size_t end = at;
    while (!isEnd(end))
      ++end;
    child.length = static_cast<uint8_t>(end - at);
    memcpy(child.text, tail + at, end - at);
    child.text[end - at] = kCarriageReturn;
  }
};

// Runs `program` (its full name) with `tail`, and the runner's own default
// FCBs, which the child gets as they are, calling DOS with what `leftovers`
// says; returns 0 or DOS's error code.
inline int runChild(const char* program, const CommandTail& tail,
                    ParentLeftovers leftovers = {}) {
  constexpr size_t kFirstFcb = 0x5c;
  constexpr size_t kSecondFcb = 0x6c;
  const auto* psp = reinterpret_cast<const uint8_t*>(&dosPsp);
  uint16_t segment = dosSegment();
  DosExecParameters parameters = {0,
                                  offsetOf(&tail), segment,
                                  offsetOf(psp + kFirstFcb), segment,
                                  offsetOf(psp + kSecondFcb), segment};
  return dosExecute(program, parameters, leftovers);
}

#endif  // BREVLIX_DOSTEST_RUNNER_H_
