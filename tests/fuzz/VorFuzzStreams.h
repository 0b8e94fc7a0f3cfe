// VorFuzzStreams.h: the streams the storage fuzz targets run through.
//
// A run gets its own small block cache (CVorFuzzCache) and one of four
// stream arrangements over a byte image of a file: the in-memory container
// stream of the tests, the file stream over a memory-backed file, and the
// filter stream over either. Reads and writes go through `top()`; the
// cursors are entered on `container()`, where the position lives.
#ifndef VOR_TESTS_FUZZ_VORFUZZSTREAMS_H
#define VOR_TESTS_FUZZ_VORFUZZSTREAMS_H

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "runtime/VorRecyclable.h"
#include "storage/VorFileStream.h"
#include "storage/VorFilter.h"
#include "storage/VorIOBlock.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

// The shared block queue with `count` blocks for one run; the previous one
// comes back afterwards. Streams of the run must be gone first.
class CVorFuzzCache {
 public:
  explicit CVorFuzzCache(VorLong count) : fSaved(gVorIOBlockQueue) {
    gVorIOBlockQueue = new CVorIOBlockQueue(count);
  }
  ~CVorFuzzCache() {
    delete gVorIOBlockQueue;
    gVorIOBlockQueue = fSaved;
  }
  CVorFuzzCache(const CVorFuzzCache&) = delete;
  CVorFuzzCache& operator=(const CVorFuzzCache&) = delete;

 private:
  CVorIOBlockQueue* fSaved;
};

// A filter with nothing to import.
class CVorFuzzFilter : public CVorFilter {
 public:
  using CVorFilter::CVorFilter;
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
};

// The file of the file-stream arrangements: one memory-backed file for the
// whole process, filled anew for each stream.
inline int VorFuzzFileDescriptor() {
  static const int fd = memfd_create("vor-fuzz", 0);
  VorFuzzCheck(fd >= 0);
  return fd;
}

inline void VorFuzzFillFile(const VorBytes& bytes) {
  int fd = VorFuzzFileDescriptor();
  VorFuzzCheck(ftruncate(fd, 0) == 0);
  VorFuzzCheck(pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()));
}

inline VorBytes VorFuzzFileBytes() {
  int fd = VorFuzzFileDescriptor();
  off_t size = lseek(fd, 0, SEEK_END);
  VorBytes bytes(size_t(size > 0 ? size : 0));
  if (!bytes.empty()) VorFuzzCheck(pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()));
  return bytes;
}

enum VorFuzzArrangement : int { kFuzzMemory, kFuzzFile, kFuzzFilterMemory, kFuzzFilterFile, kFuzzArrangements };

// What the first byte of an input chooses: the arrangement, a cache of 1 to
// 4 blocks and the mark size.
struct VorFuzzSetup {
  explicit VorFuzzSetup(uint8_t byte)
      : arrangement(VorFuzzArrangement(byte % kFuzzArrangements)),
        blocks(1 + (byte >> 2) % 4),
        markSize((byte >> 4) & 1 ? 8 : 4) {}
  VorFuzzArrangement arrangement;
  VorLong blocks;
  VorLong markSize;
};

// The memory budget for one run: blob bytes are charged, nothing is
// recycled; every charge must have been given back when the run ends.
class CVorFuzzBudget {
 public:
  CVorFuzzBudget() : fSize(CVorRecyclable::FCacheSize), fUsed(CVorRecyclable::FCacheUsed) {
    CVorRecyclable::FCacheSize = 0;
  }
  ~CVorFuzzBudget() {
    VorFuzzCheck(CVorRecyclable::FCacheUsed == fUsed);
    CVorRecyclable::FCacheSize = fSize;
  }
  CVorFuzzBudget(const CVorFuzzBudget&) = delete;
  CVorFuzzBudget& operator=(const CVorFuzzBudget&) = delete;

 private:
  VorLong fSize;
  VorLong fUsed;
};

// One arrangement over `image`, opened for reading, or for reading and
// writing; both formats have the given mark size.
class CVorFuzzStreams {
 public:
  CVorFuzzStreams(VorFuzzArrangement arrangement, const VorBytes& image, bool writable,
                  VorLong markSize)
      : fFormat(markSize) {
    if (arrangement == kFuzzMemory || arrangement == kFuzzFilterMemory) {
      auto* memory = new CVorMemoryContainerStream();
      memory->setFile(image);
      fContainer = memory;
      fMemory = memory;
    } else {
      VorFuzzFillFile(image);
      auto* file = new CVorFileStream(nullptr);
      std::string path = "/proc/self/fd/" + std::to_string(VorFuzzFileDescriptor());
      CVorString spec(path.c_str());
      file->setFileSpec(&spec);
      file->open(VorLong(writable ? CVorFileStream::kReadWrite : CVorFileStream::kReadOnly));
      fContainer = file;
    }
    fContainer->setInputFormat(&fFormat);
    fContainer->setOutputFormat(&fFormat);
    if (arrangement == kFuzzFilterMemory || arrangement == kFuzzFilterFile) {
      fFilter.reset(new CVorFuzzFilter(fContainer));
      fFilter->setInputFormat(&fFormat);
      fFilter->setOutputFormat(&fFormat);
    } else {
      fOwned.reset(fContainer);
    }
  }
  ~CVorFuzzStreams() { close(); }

  CVorStream* top() const { return fFilter ? static_cast<CVorStream*>(fFilter.get()) : fContainer; }
  CVorContainerStream* container() const { return fContainer; }
  // Writes everything back and closes the file.
  void close() {
    if (fContainer->isOpen()) fContainer->close();
  }
  // The file's bytes as they are now (written back ones only).
  VorBytes file() const { return fMemory != nullptr ? fMemory->fFile : VorFuzzFileBytes(); }

 private:
  CVorModelFormat fFormat;
  CVorContainerStream* fContainer = nullptr;
  CVorMemoryContainerStream* fMemory = nullptr;
  std::unique_ptr<CVorContainerStream> fOwned;
  std::unique_ptr<CVorFuzzFilter> fFilter;  // owns the container when there is one
};

#endif  // VOR_TESTS_FUZZ_VORFUZZSTREAMS_H
