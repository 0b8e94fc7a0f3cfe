// VorNodeFuzz.cpp: tree nodes read from outside bytes.
#include "tests/fuzz/support/VorNodeFuzz.h"

#include <cstdlib>
#include <cstring>
#include <string>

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
#include "typed/VorTypedFamilies.h"

namespace {

enum Kind { kList, kIndex, kOldIndex, kInner, kSwizzled, kKinds, kText = kKinds, kTyped };

// Bits 5-7, when not 0, choose a typed node (and bits 0-2 do not count);
// otherwise bits 0-2 of 5, 6 and 7 choose a text index node.
int TypedOf(uint8_t byte) { return byte >> 5; }

Kind KindOf(uint8_t byte) {
  if (TypedOf(byte) != 0) return kTyped;
  return (byte & 7) >= kKinds ? kText : Kind(byte & 7);
}

// The typed node classes bits 5-7 choose, 1 to 7.
constexpr VorClassID kTypedNodes[8] = {0,           0x81500080u, 0x81560080u, 0x815A0080u,
                                       0x815E0080u, 0x81680080u, 0x816C0080u, 0x81E00080u};

// Entry `i` of a typed node of traits C: an ID and a value whose bytes
// follow from `i` (a Boolean entry 0 or 1, the value its member writes).
template <class C>
void FillTypedEntry(CVorCollection* node, int i) {
  typedef TVorTypeEntry<PVorIndirectEntry, typename C::Type> Entry;
  auto* entry = static_cast<Entry*>(node->getEntry(i));
  entry->fID = 10 * (i + 1);
  if (sizeof entry->fValue == 1) {
    std::memset(static_cast<void*>(&entry->fValue), i & 1, 1);
    return;
  }
  uint8_t bytes[sizeof entry->fValue];
  for (size_t k = 0; k < sizeof bytes; ++k) bytes[k] = uint8_t(i * 37 + k * 11 + 1);
  std::memcpy(static_cast<void*>(&entry->fValue), bytes, sizeof bytes);
}

void FillTyped(CVorCollection* node, int typed, int i) {
  switch (typed) {
    case 1: return FillTypedEntry<PVorBooleanIndirectIndexClassTraits>(node, i);
    case 2: return FillTypedEntry<PVorShortIndirectIndexClassTraits>(node, i);
    case 3: return FillTypedEntry<PVorLongIndirectIndexClassTraits>(node, i);
    case 4: return FillTypedEntry<PVorLongLongIndirectIndexClassTraits>(node, i);
    case 5: return FillTypedEntry<PVorDoubleIndirectIndexClassTraits>(node, i);
    case 6: return FillTypedEntry<PVorLongDoubleIndirectIndexClassTraits>(node, i);
    default: return FillTypedEntry<PVorGuidIndirectIndexClassTraits>(node, i);
  }
}

// The text node classes of bits 0-2 equal to 5, 6 and 7.
constexpr VorClassID kTextNodes[3] = {0x81940080u, 0x81B40080u, 0x819C0080u};
VorClassID TextNodeOf(uint8_t byte) { return kTextNodes[(byte & 7) - kKinds]; }

// Entry `i` of a text node: an ID and a text of (i * 7) % 40 characters
// (the fixed entries keep 32 of them).
void FillTextEntry(CVorCollection* node, uint8_t byte, int i) {
  std::string text;
  for (int k = 0; k < (i * 7) % 40; ++k) text.push_back(char('a' + (i + k) % 26));
  auto fill = [&](auto* entry) { entry->fID = 10 * (i + 1); return entry; };
  switch ((byte & 7) - kKinds) {
    case 0: {
      auto* entry = fill(static_cast<TVorTypeEntry<PVorIndirectEntry, PVorStringType>*>(node->getEntry(i)));
      TVorEntryValue<PVorStringType>::Copy(entry->fValue.fText, text.c_str());
      break;
    }
    case 1: {
      auto* entry = fill(static_cast<TVorTypeEntry<PVorIndirectEntry, PVorUnicodeType>*>(node->getEntry(i)));
      const std::u16string wide(text.begin(), text.end());
      TVorEntryValue<PVorUnicodeType>::Copy(entry->fValue.fText, wide.c_str());
      break;
    }
    default:
      fill(static_cast<TVorTypeEntry<PVorIndirectEntry, PVorNativeStringType>*>(node->getEntry(i)))->fValue =
          CVorString(text.c_str());
      break;
  }
}

struct FuzzFormat : CVorFormat {
  FuzzFormat(uint8_t byte, bool current)
      : CVorFormat(0, !current && KindOf(byte) == kOldIndex ? 0x500 : 0x600, (byte & 0x10) != 0, true,
                   true, true, 16, 8, (byte & 0x08) ? 8 : 4, 4, 4) {}
};

TVorSwizzler<CVorCollection> NewNode(uint8_t byte) {
  const Kind kind = KindOf(byte);
  CVorSwizzler made;
  switch (kind) {
    case kTyped:
    case kText:
      // Made by class ID, as a tree makes a node it reads back.
      CVorMetaClassBase::GetObject(made, kind == kTyped ? kTypedNodes[TypedOf(byte)] : TextNodeOf(byte),
                                   nullptr);
      if (made.get() == nullptr) std::abort();  // the family is not registered
      break;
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
  TVorSwizzler<CVorCollection> node = NewNode(data[0]);
  if (kind == kTyped && node->getClassID() != kTypedNodes[TypedOf(data[0])]) std::abort();
  if (kind == kText && node->getClassID() != TextNodeOf(data[0])) std::abort();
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
  TVorSwizzler<CVorCollection> again = NewNode(data[0]);
  if (!VorFuzzReadRecord(again, current, first.data(), first.size())) std::abort();
  if (again->getCount() != node->getCount()) std::abort();
  if (VorFuzzWrittenRecord(again, current) != first) std::abort();
  return 1;
}

std::vector<uint8_t> VorFuzzNodeRecord(uint8_t kindByte, int count) {
  CVorScopedBlockQueue queue(4);
  const Kind kind = KindOf(kindByte);
  FuzzFormat format(kindByte, false);
  TVorSwizzler<CVorCollection> node = NewNode(kindByte);
  if (count > node->getMaxCount()) count = node->getMaxCount();
  for (int i = 0; i < count; ++i) {
    switch (kind) {
      case kTyped:
        FillTyped(node.get(), TypedOf(kindByte), i);
        break;
      case kText:
        FillTextEntry(node.get(), kindByte, i);
        break;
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
