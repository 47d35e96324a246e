/*
 * Keeps one record per handle number in a map, from which dosWrite and dosClose take the outcome a
 * test has set.
 */
#include "fake_write.h"

#include <algorithm>
#include <map>

#include "dos.h"

namespace {

std::map<DosHandle, FakeHandle> handles;
constexpr int kInvalidHandle = 6;

}  // namespace

FakeHandle& freshHandle(DosHandle handle) {
  return handles[handle] = FakeHandle();
}

int dosWrite(DosHandle handle, const void* bytes, unsigned size,
             unsigned& written) {
  FakeHandle& fake = handles[handle];
  fake.writeSizes.push_back(size);
  if (fake.closed)
    return kInvalidHandle;
  if (fake.error != 0)
    return fake.error;
  // With room 3 and size 5, three bytes are taken and 0 is returned: only `written` tells of the
  // short write.
  written = static_cast<unsigned>(std::min<size_t>(size, fake.room));
  fake.room -= written;
  fake.written.append(static_cast<const char*>(bytes), written);
  return 0;
}

int dosClose(DosHandle handle) {
  FakeHandle& fake = handles[handle];
  if (fake.closed)
    return kInvalidHandle;
  fake.closed = true;
  return fake.closeError;
}
