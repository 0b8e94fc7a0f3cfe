// VorBlobIndexFuzz.cpp: blob index nodes read from outside bytes.
#include "tests/fuzz/support/VorBlobIndexFuzz.h"

#include <cstdlib>

#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/values/support/VorBlobIndexTestSupport.h"

namespace {

// Only bits 0 and 1 count and the rest of the layout is fixed, so one byte gives the same format
// for reading, writing and rereading. Byte 0x03, for one, means objects with version and 8-byte
// marks.
struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, 0x600, (byte & 0x02) != 0, true, true, true, 16, 8, (byte & 0x01) ? 8 : 4, 4, 4) {}
};

void CheckSlots(VorTestBlobIndex* node, size_t fileSize) {
  if (node->getCount() < 0 || node->getCount() > node->getMaxCount()) std::abort();
  if (node->isBusy()) std::abort();
  for (VorLong i = 0; i < node->getCount(); ++i) {
    const EVorBlob& value = node->slot(i).fValue;
    // A negative length is ruled out first, because the range test below casts the length to
    // VorMark before adding it.
    if (value.getOwner() != node || value.getLength() < 0 || value.getBuffer() != nullptr) std::abort();
    // Mark 0 names no extent (the bytes were never stored).
    if (value.getMark() != 0 && value.getMark() + VorMark(value.getLength()) > kVorFuzzRecordMark + fileSize)
      std::abort();
  }
}

}  // namespace

int VorFuzzBlobIndexRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Declared first and so destroyed last: the nodes below go away while the queue still stands.
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0]);
  TVorSwizzler<VorTestBlobIndex> node(new VorTestBlobIndex);
  if (!VorFuzzReadRecord(node, format, data + 1, size - 1)) return 0;
  CheckSlots(node, size - 1);
  std::vector<uint8_t> first = VorFuzzWrittenRecord(node, format);
  // Read again from a file as long as the first one: the places read may
  // lie past the record.
  std::vector<uint8_t> file = first;
  // With 101 input bytes and a 40-byte record, 60 zero bytes follow the record, so a blob that
  // reached to the end of the first file still fits.
  if (file.size() < size - 1) file.resize(size - 1, 0);
  TVorSwizzler<VorTestBlobIndex> again(new VorTestBlobIndex);
  if (!VorFuzzReadRecord(again, format, file.data(), file.size())) std::abort();
  if (again->getCount() != node->getCount()) std::abort();
  for (VorLong i = 0; i < node->getCount(); ++i) {
    if (again->slot(i).fID != node->slot(i).fID) std::abort();
    if (again->slot(i).fValue.getLength() != node->slot(i).fValue.getLength()) std::abort();
  }
  // Compared with the first writing and not with the input, which need not have the form the
  // writer gives.
  if (VorFuzzWrittenRecord(again, format) != first) std::abort();
  return 1;
}

std::vector<uint8_t> VorFuzzBlobIndexRecord(uint8_t formatByte, int count) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(formatByte);
  TVorSwizzler<VorTestBlobIndex> node(new VorTestBlobIndex);
  // Capped before the loop, since slots past the node's capacity must not be touched.
  if (count > node->getMaxCount()) count = node->getMaxCount();
  for (int i = 0; i < count; ++i) node->slot(i).fID = 10 * (i + 1);
  node->loadCount(VorShort(count));
  std::vector<uint8_t> record{formatByte};
  std::vector<uint8_t> body = VorFuzzWrittenRecord(node, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
