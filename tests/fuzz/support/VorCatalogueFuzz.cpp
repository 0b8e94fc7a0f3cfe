// VorCatalogueFuzz.cpp: catalogue and subclass-list nodes read from outside
// bytes.
#include "tests/fuzz/support/VorCatalogueFuzz.h"

#include <cstdlib>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorMember.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/fuzz/support/VorFuzzRecord.h"

namespace {

// One entry for each value of the 3-bit index, so no byte can read past the table. Byte 0x06 gives
// index 3, version 0x400.
constexpr VorULong kVersions[8] = {0x600, 0x501, 0x500, 0x400, 0x301, 0x300, 0x200, 0x600};

bool IsSubclassList(uint8_t byte) { return (byte & 1) != 0; }

// With `current` set only the file version is replaced; mark size and objects with version still
// come from the byte, so the two formats of one run can differ in nothing else.
struct FuzzFormat : CVorFormat {
  FuzzFormat(uint8_t byte, bool current)
      : CVorFormat(0, current ? kVorCurrentFormat : kVersions[(byte >> 1) & 7], (byte & 0x20) != 0, true,
                   true, true, 16, 8, (byte & 0x10) ? 8 : 4, 4, 4) {}
};

TVorSwizzler<CVorCollection> NewNode(uint8_t byte) {
  CVorSwizzler made;
  if (IsSubclassList(byte)) {
    CVorSubclass::New(made);
  } else {
    CVorClass::New(made);
  }
  return TVorSwizzler<CVorCollection>(static_cast<CVorCollection*>(made.get()));
}

void Check(bool holds) {
  if (!holds) std::abort();
}

// What every node read must hold (see the header).
void CheckRead(CVorCollection* node, uint8_t byte) {
  // Checked first because this count bounds the walk over the entries below.
  Check(node->getCount() >= 0 && node->getCount() <= node->getMaxCount());
  Check(!node->isBusy() && node->getDirtyState() == 0);
  if (IsSubclassList(byte)) {
    if (node->isRoot()) Check(VorClassID(node->getID()) == CVorSubclass::kClassID);
    return;
  }
  // The cast holds only if `byte` is the one NewNode got, as nothing here asks the node for its
  // class.
  auto* catalogue = static_cast<CVorClass*>(node);
  for (VorLong i = 0; i < catalogue->getCount(); ++i) {
    const EVorClassEntry& entry = catalogue->entry(i);
    // Must precede the inner loop, which uses this count to index fIndices.
    Check(entry.fIndexCount <= EVorClassEntry::kMaxIndexes);
    Check(entry.fSubclasses.getLoadedRoot() == nullptr && entry.fLocks.getLoadedRoot() == nullptr);
    Check(entry.fTargetLocation.getLoaded() == nullptr && entry.fAddLocation.getLoaded() == nullptr);
    for (VorLong j = 0; j < entry.fIndexCount; ++j) {
      const EVorClassIndex& slot = entry.fIndices[j];
      Check(slot.getLoadedRoot() == nullptr && slot.fUseCount == -1 && slot.fRebuild == 0);
      Check(slot.fNode == catalogue);
    }
  }
}

}  // namespace

int VorFuzzCatalogueRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0], false);
  TVorSwizzler<CVorCollection> node = NewNode(data[0]);
  if (!VorFuzzReadRecord(node, format, data + 1, size - 1)) return 0;
  CheckRead(node, data[0]);
  // The engine writes only the current version.
  FuzzFormat current(data[0], true);
  std::vector<uint8_t> first = VorFuzzWrittenRecord(node, current);
  TVorSwizzler<CVorCollection> again = NewNode(data[0]);
  Check(VorFuzzReadRecord(again, current, first.data(), first.size()));
  CheckRead(again, data[0]);
  Check(again->getCount() == node->getCount());
  // Both sides are in the current version. The input may be in an older one, so its bytes are no
  // measure here.
  Check(VorFuzzWrittenRecord(again, current) == first);
  return 1;
}

std::vector<uint8_t> VorFuzzCatalogueRecord(uint8_t kindByte, int count) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(kindByte, false);
  TVorSwizzler<CVorCollection> node = NewNode(kindByte);
  if (count > node->getMaxCount()) count = node->getMaxCount();
  for (int i = 0; i < count; ++i) {
    if (IsSubclassList(kindByte)) {
      static_cast<CVorSubclass*>(node.get())->entry(i).fID = 0x100 + i;
      continue;
    }
    EVorClassEntry& entry = static_cast<CVorClass*>(node.get())->entry(i);
    // The first ID has the top bit set, the next are 0x1001, 0x1002 and so on, so both large and
    // small IDs are written.
    entry.fID = VorClassID(i == 0 ? 0x80000000u : 0x1000u + VorClassID(i));
    entry.fTemporary = uint8_t(i & 1);
    // The values tell entries and fields apart: entry 3 gets 21 objects, location IDs 3 and 6,
    // subclass mark 192 and 3 index slots.
    entry.fObjectCount = VorULong(7 * i);
    entry.fTargetLocation.setStoredID(i);
    entry.fAddLocation.setStoredID(2 * i);
    entry.fSubclasses.fMark = VorMark(64 * i);
    entry.fSubclasses.fCount = VorUShort(i);
    entry.fIndexCount = VorUShort(i % 4);
    for (int j = 0; j < entry.fIndexCount; ++j) {
      EVorClassIndex& slot = entry.fIndices[j];
      slot.fMark = VorMark(0x1000 + 64 * j);
      slot.fClassID = 0x815A0097u;
      slot.fOwnerID = entry.fID;
      slot.fOrder.addTag(kVorObjectIDTag);
    }
  }
  static_cast<CVorNode*>(node.get())->loadCount(VorShort(count));
  std::vector<uint8_t> record{kindByte};
  // Unlike the rewriting in VorFuzzCatalogueRead, this uses the version the byte chose, so records
  // in old versions can be made.
  std::vector<uint8_t> body = VorFuzzWrittenRecord(node, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

// The kind byte, 2 bytes, and 4 more when objects have a version: 3 for byte 0x00, 7 for 0x20.
// Mark size and file version do not move it.
size_t VorFuzzCatalogueCountOffset(uint8_t kindByte) { return 1 + 2 + ((kindByte & 0x20) != 0 ? 4 : 0); }
