// VorNodeFuzz.cpp: tree nodes read from outside bytes.
#include "tests/fuzz/support/VorNodeFuzz.h"

#include <cstdlib>
#include <cstring>

#include "objects/VorPersist.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"
#include "trees/VorIDSwizzledIndex.h"
#include "trees/VorInode.h"

namespace {

enum Kind { kList, kIndex, kOldIndex, kInner, kSwizzled, kKinds };

Kind KindOf(uint8_t byte) { return Kind((byte & 7) % kKinds); }

struct FuzzFormat : CVorFormat {
  FuzzFormat(uint8_t byte, bool current)
      : CVorFormat(0, !current && KindOf(byte) == kOldIndex ? 0x500 : 0x600, (byte & 0x10) != 0, true,
                   true, true, 16, 8, (byte & 0x08) ? 8 : 4, 4, 4) {}
};

TVorSwizzler<CVorCollection> NewNode(Kind kind) {
  CVorSwizzler made;
  switch (kind) {
    case kList:
      CVorIDList::New(made);
      break;
    case kIndex:
    case kOldIndex:
      CVorIDIndex::New(made);
      break;
    case kInner:
      CVorInode::New(made);
      break;
    default:
      CVorIDSwizzledIndex::New(made);
      break;
  }
  return TVorSwizzler<CVorCollection>(static_cast<CVorCollection*>(made.get()));
}

constexpr VorMark kMark = kVorFuzzRecordMark;

}  // namespace

int VorFuzzNodeRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  const Kind kind = KindOf(data[0]);
  FuzzFormat format(data[0], false);
  TVorSwizzler<CVorCollection> node = NewNode(kind);
  if (!VorFuzzReadRecord(node, format, data + 1, size - 1)) return 0;
  if (node->getCount() < 0 || node->getCount() > node->getMaxCount()) std::abort();
  if (node->isBusy() || node->getDirtyState() != 0) std::abort();
  // Nothing read refers to an object or a child in memory.
  for (VorLong i = 0; i < node->getCount(); ++i) {
    TVorSwizzler<CVorPersistBase> object;
    if (kind == kInner && static_cast<CVorInode*>(node.get())->loadedChild(i) != nullptr) std::abort();
    (void)object;
  }
  // The engine writes only the current version (an ID index always ID
  // first), so the round trip is in the current version.
  FuzzFormat current(data[0], true);
  std::vector<uint8_t> first = VorFuzzWrittenRecord(node, current);
  TVorSwizzler<CVorCollection> again = NewNode(kind);
  if (!VorFuzzReadRecord(again, current, first.data(), first.size())) std::abort();
  if (again->getCount() != node->getCount()) std::abort();
  if (VorFuzzWrittenRecord(again, current) != first) std::abort();
  return 1;
}

std::vector<uint8_t> VorFuzzNodeRecord(uint8_t kindByte, int count) {
  CVorScopedBlockQueue queue(4);
  const Kind kind = KindOf(kindByte);
  FuzzFormat format(kindByte, false);
  TVorSwizzler<CVorCollection> node = NewNode(kind);
  if (count > node->getMaxCount()) count = node->getMaxCount();
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case kList:
        static_cast<EVorEntryIndirect*>(node->getEntry(i))->fID = 10 * (i + 1);
        break;
      case kIndex:
      case kOldIndex: {
        auto* entry = static_cast<EVorEntryDirect*>(node->getEntry(i));
        entry->fID = 10 * (i + 1);
        entry->fMark = VorMark(64 * (i + 1));
        break;
      }
      case kInner:
        static_cast<EVorInodeEntry*>(node->getEntry(i))->fMark = VorMark(64 * (i + 1));
        break;
      default:
        static_cast<EVorEntrySwizzled*>(node->getEntry(i))->fID = 10 * (i + 1);
        break;
    }
  }
  static_cast<CVorNode*>(node.get())->loadCount(VorShort(count));
  std::vector<uint8_t> record{kindByte};
  std::vector<uint8_t> body;
  if (kind == kOldIndex) {
    // The older layout, as files before 0x600 hold it: flags, the version
    // when kept, the count, then each entry's Mark before its ID.
    CVorMemoryContainerStream stream;
    stream.setFile(std::vector<uint8_t>(kMark + 4096, 0));
    stream.setOutputFormat(&format);
    VorMark end = kMark;
    {
      CVorIOFocus focus(&stream, kMark, kVorIOWrite);
      stream.writeUShort(node->getFlags(), kVorFlagsTag);
      if ((kindByte & 0x10) != 0) stream.writeULong(1, kVorVersionTag);
      stream.writeShort(VorShort(count), CVorNode::kEntryCountTag);
      for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<EVorEntryDirect*>(node->getEntry(i));
        stream.writeMark(entry->fMark, 0xF2C00000u);
        stream.writeID(entry->fID, kVorObjectIDTag);
      }
      end = stream.getMark();
    }
    stream.flush(false);
    body.assign(stream.fFile.begin() + kMark, stream.fFile.begin() + end);
    stream.close();
  } else {
    body = VorFuzzWrittenRecord(node, format);
  }
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
