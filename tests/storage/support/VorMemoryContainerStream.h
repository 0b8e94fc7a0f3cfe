// VorMemoryContainerStream.h: a container stream over bytes in memory, for
// tests of the block cache, the cursors and the value encoding.
//
// The "file" is a byte vector. Every raw transfer is logged, and reads or
// writes can be made to fail after a number of successful ones, with the
// file stream's messages. Also a fixture helper that gives a test its own
// block queue, and a helper that runs code expected to fail through VorFail.
#ifndef VOR_TESTS_STORAGE_SUPPORT_VORMEMORYCONTAINERSTREAM_H
#define VOR_TESTS_STORAGE_SUPPORT_VORMEMORYCONTAINERSTREAM_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/VorContainerStream.h"
#include "tests/support/VorFailure.h"

class CVorMemoryContainerStream : public CVorContainerStream {
 public:
  struct Transfer {
    bool write;
    VorULong offset;
    VorLong length;
    bool operator==(const Transfer& o) const {
      return write == o.write && offset == o.offset && length == o.length;
    }
  };

  explicit CVorMemoryContainerStream(CVorDatabase* database = nullptr) : CVorContainerStream(database) {}
  // Nothing here throws, so test fixtures can hold the stream as a member.
  ~CVorMemoryContainerStream() noexcept override {}
  // The file becomes `bytes`; length and real length follow it.
  void setFile(const std::vector<uint8_t>& bytes);
  // Sets length and real length without touching the bytes.
  void setLengths(VorULong length, VorULong realLength) {
    fLength = length;
    fRealLength = realLength;
  }

  VorClassID getClassID() const override { return 0x87000099u; }
  void create() override {}
  void open(VorLong) override { fOpen = true; }
  bool isOpen() const override { return fOpen; }
  void close() override {
    CVorContainerStream::close();
    fOpen = false;
  }

  VorULong getCurrentLength() const override { return VorULong(fFile.size()); }
  const CVorString* getFileSpec() override { return nullptr; }
  void getName(CVorString& name) const override;
  void getPathName(CVorString& path) const override;
  void getName(CVorUnicode& name) const override;
  void getPathName(CVorUnicode& path) const override;
  void setFileSpec(const CVorString*) override {}
  void setPathName(const CVorString&) override {}
  void setPathName(const CVorUnicode&) override {}
  bool existsOnDisk() const override { return true; }
  void remove() override {}

  // Short or failing transfers fail like the file stream's.
  void reallyReadChunk(void* buffer, VorULong fileOffset, VorLong byteCount) override;
  void reallyWriteChunk(const void* buffer, VorULong fileOffset, VorLong byteCount) override;

  std::vector<uint8_t> fFile;
  std::vector<Transfer> fLog;
  int fReadsBeforeFailure = -1;   // -1: never fail
  int fWritesBeforeFailure = -1;  // -1: never fail
  bool fOpen = true;
};

// Gives a test the shared queue with `count` fresh blocks and puts the
// previous queue back afterwards. Streams using it must be gone first.
class CVorScopedBlockQueue {
 public:
  explicit CVorScopedBlockQueue(VorLong count);
  ~CVorScopedBlockQueue();
  CVorIOBlockQueue* get() const { return gVorIOBlockQueue; }

 private:
  CVorIOBlockQueue* fSaved;
};

// Bytes of a stream's file from `offset`, `count` of them.
std::vector<uint8_t> VorFileBytes(const CVorMemoryContainerStream& stream, size_t offset,
                                  size_t count);

#endif  // VOR_TESTS_STORAGE_SUPPORT_VORMEMORYCONTAINERSTREAM_H
