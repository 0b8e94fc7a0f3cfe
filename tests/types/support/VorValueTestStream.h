// VorValueTestStream.h: an in-memory CVorStream for value-type tests.
//
// Records every chunk written (its bytes and tag) and reads chunks back from
// a byte buffer, in the memory order of the base stream. `filter` makes the
// stream answer isFilterStream(); the base typed operations then still end in
// chunks, so a test can see which operation and tag were used.
#ifndef VOR_TESTS_TYPES_SUPPORT_VORVALUETESTSTREAM_H
#define VOR_TESTS_TYPES_SUPPORT_VORVALUETESTSTREAM_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/VorStream.h"
#include "types/VorLongLong.h"

class VorValueTestStream : public CVorStream {
 public:
  struct Chunk {
    std::vector<uint8_t> bytes;
    VorTag tag;
  };

  explicit VorValueTestStream(bool filter = false) : fFilter(filter) {}

  VorClassID getClassID() const override { return 0x74657374; }
  VorMark getMark() const override { return fReadAt; }
  void setMark(VorMark mark) override { fReadAt = mark; }
  bool isFilterStream() const override { return fFilter; }

  void writeChunk(const void* data, VorLong byteCount, VorTag tag) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    chunks.push_back({std::vector<uint8_t>(p, p + byteCount), tag});
    bytes.insert(bytes.end(), p, p + byteCount);
  }

  void readChunk(void* data, VorLong byteCount, VorTag tag) override {
    readTags.push_back(tag);
    std::memcpy(data, bytes.data() + fReadAt, size_t(byteCount));
    fReadAt += VorMark(byteCount);
  }

  // Filter streams carry a long long as one item; the base would write it
  // in memory order, which a test cannot tell from two words.
  void writeLongLong(const EVorLongLong& value, VorTag tag) override {
    longLongsWritten.push_back({value, tag});
    CVorStream::writeLongLong(value, tag);
  }

  std::vector<Chunk> chunks;
  std::vector<uint8_t> bytes;
  std::vector<VorTag> readTags;
  std::vector<std::pair<EVorLongLong, VorTag>> longLongsWritten;

 private:
  bool fFilter;
  VorMark fReadAt = 0;
};

#endif  // VOR_TESTS_TYPES_SUPPORT_VORVALUETESTSTREAM_H
