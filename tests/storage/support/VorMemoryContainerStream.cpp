// VorMemoryContainerStream.cpp: the in-memory container stream of the tests.
#include "tests/storage/support/VorMemoryContainerStream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/VorError.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"

void CVorMemoryContainerStream::setFile(const std::vector<uint8_t>& bytes) {
  fFile = bytes;
  fLength = fRealLength = VorULong(bytes.size());
}

// Each of the four name getters answers an empty name by writing only a terminator into the
// caller's buffer.
void CVorMemoryContainerStream::getName(CVorString& name) const { static_cast<char*>(name)[0] = 0; }
void CVorMemoryContainerStream::getPathName(CVorString& path) const { static_cast<char*>(path)[0] = 0; }
void CVorMemoryContainerStream::getName(CVorUnicode& name) const { name.text()[0] = 0; }
void CVorMemoryContainerStream::getPathName(CVorUnicode& path) const { path.text()[0] = 0; }

void CVorMemoryContainerStream::reallyReadChunk(void* buffer, VorULong fileOffset, VorLong byteCount) {
  // Logged before any check, so a transfer that fails appears in fLog too.
  fLog.push_back({false, fileOffset, byteCount});
  // The counter stays at 0 once reached: with 2, two reads pass and the third and later ones fail
  // until a test resets it. A negative count skips both lines.
  if (fReadsBeforeFailure == 0) VorFail("File read failed!");
  if (fReadsBeforeFailure > 0) --fReadsBeforeFailure;
  // The sum is taken in 64 bits so that a large offset cannot wrap round and pass. A read ending
  // exactly at the file's size passes; a longer one copies nothing.
  if (byteCount < 0 || uint64_t(fileOffset) + uint64_t(byteCount) > fFile.size())
    VorFail("File read failed!");
  std::memcpy(buffer, fFile.data() + fileOffset, size_t(byteCount));
}

void CVorMemoryContainerStream::reallyWriteChunk(const void* buffer, VorULong fileOffset,
                                                 VorLong byteCount) {
  fLog.push_back({true, fileOffset, byteCount});
  if (fWritesBeforeFailure == 0) VorFail("File write failed!");
  if (fWritesBeforeFailure > 0) --fWritesBeforeFailure;
  if (byteCount < 0) VorFail("File write failed!");
  size_t end = size_t(fileOffset) + size_t(byteCount);
  // A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make it 8
  // long, bytes 4 and 5 being 0. fLength and fRealLength do not follow; only getCurrentLength()
  // sees the growth.
  if (end > fFile.size()) fFile.resize(end, 0);
  std::memcpy(fFile.data() + fileOffset, buffer, size_t(byteCount));
}

CVorScopedBlockQueue::CVorScopedBlockQueue(VorLong count) : fSaved(gVorIOBlockQueue) {
  gVorIOBlockQueue = new CVorIOBlockQueue(count);
}

CVorScopedBlockQueue::~CVorScopedBlockQueue() {
  delete gVorIOBlockQueue;
  gVorIOBlockQueue = fSaved;
}

std::vector<uint8_t> VorFileBytes(const CVorMemoryContainerStream& stream, size_t offset,
                                  size_t count) {
  std::vector<uint8_t> out(count, 0);
  for (size_t i = 0; i < count && offset + i < stream.fFile.size(); ++i) out[i] = stream.fFile[offset + i];
  return out;
}
