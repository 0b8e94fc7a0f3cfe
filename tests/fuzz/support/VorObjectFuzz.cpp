// VorObjectFuzz.cpp: reading one object record from outside bytes.
#include "tests/fuzz/support/VorObjectFuzz.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "objects/VorCharMember.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorFruitCountMember.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorListMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorOddIDSwizzler.h"
#include "objects/VorOddIDSwizzlerMember.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTagMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorFormat.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

namespace {

// Reads one object record in a chosen format, checks what the read left behind, then writes the
// object, reads that back and writes it again to see that the bytes settle. The first input byte
// becomes the FuzzFormat and the rest is the record, which the member chain built in FuzzNode
// steers into the node's fields. The seed builder fills the same class by hand and writes it
// through the same chain, so reading and writing share one description of the record.
struct FuzzEntry {
  VorLong id;
  VorMark mark;
  VorTag tag;
};

// What the one-word reference of the record refers to (never loaded: the
// object is in no database).
class FuzzReferent : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x0F0F0F11u;
};

class FuzzNode : public CVorPersist {
 public:
  VorShort fCount = 0;
  FuzzEntry fEntries[32] = {};
  VorLong fClassID = 0;
  EVorLongLong fLongLong;
  double fDouble = 0;
  EVorGuid fGuid;
  char fChar = 0;
  VorLong fFruit = 0;
  VorLong fLater = 0;
  CVorIDSwizzler fRef;
  TVorOddIDSwizzler<FuzzReferent> fOdd;

  // The chain is built once, on the first call, and shared by all nodes. Describe makes a FuzzNode
  // while this static is still being initialised, so nothing there may call getMembers: entering
  // the initialisation again is undefined.
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = Describe();
    return &record;
  }

 private:
  // The distance is counted from the CVorPersistBase part of the node, not from the start of
  // FuzzNode. It is measured on a live object because offsetof is not guaranteed for a class with
  // virtual functions and bases.
  static VorLong Offset(const FuzzNode& probe, const void* field) {
    return VorLong(static_cast<const char*>(field) -
                   reinterpret_cast<const char*>(static_cast<const CVorPersistBase*>(&probe)));
  }
  static CVorRecordMember* Describe() {
    FuzzNode p;
    // The embedded members describe one list element, so their offsets count from the start of a
    // FuzzEntry and not from the node.
    auto* entry = new CVorRecordMember(nullptr, kVorNullTag, "Entry");
    CVorRecordMember::JoinMembers(
        new TVorTypeMember<PVorLongType>(offsetof(FuzzEntry, id), kVorObjectIDTag, "ID"), entry);
    entry->getEmbeddedMembers()->setNext(new CVorMarkMember(offsetof(FuzzEntry, mark), kVorDatabaseMarkTag, "Mark"));
    // getLast finds the end of the embedded chain, here the mark, so the tag lands third; calling
    // setNext on the first member again would drop the mark.
    entry->getEmbeddedMembers()->getLast()->setNext(new CVorTagMember(offsetof(FuzzEntry, tag), 0x58C10001u, "Tag"));
    CVorMember* count = new TVorTypeMember<PVorShortType>(Offset(p, &p.fCount), VorFourCC('V', 'N', 'c', 'n'), "Entry Count");
    auto* list = new TVorListMember<FuzzEntry>(Offset(p, &p.fEntries), 32, VorFourCC('V', 'N', 'e', 't'), "Entry", entry);
    CVorMember* members[] = {
        count,
        list,
        new CVorClassIDMember(Offset(p, &p.fClassID), 0x5AC20001u, "Class"),
        new TVorTypeMember<PVorLongLongType>(Offset(p, &p.fLongLong), 0x5EC00001u, "Big"),
        new TVorTypeMember<PVorDoubleType>(Offset(p, &p.fDouble), 0x68C00001u, "Ratio"),
        new TVorTypeMember<PVorGuidType>(Offset(p, &p.fGuid), 0xE0C10001u, "Guid"),
        new CVorCharMember(Offset(p, &p.fChar), 0x52C00001u, "Letter"),
        new CVorFruitCountMember(Offset(p, &p.fFruit), 0x5AC06663u, "Fruit Count"),
        new TVorTypeMember<PVorLongType>(Offset(p, &p.fLater), 0x5AC00002u, "Later"),
        new CVorIDSwizzlerMember(Offset(p, &p.fRef), 0x20C00001u, "Ref", FuzzReferent::kClassID),
        new TVorOddIDSwizzlerMember<FuzzReferent>(Offset(p, &p.fOdd), 0x30C00001u, "Odd"),
    };
    // Links each member to the one after it, starting at 1 because the first has no predecessor.
    // The array order is the order of the fields in the record, so moving a line above changes the
    // stored layout.
    for (size_t i = 1; i < sizeof members / sizeof members[0]; ++i) members[i - 1]->setNext(members[i]);
    CVorRecordMember* record =
        CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(members[0], nullptr), 0x0F0F0F0F);
    // Ties the list to the count, so only the counted entries are stored. The count stands ahead
    // of the list in the chain because its value is needed before the entries are read.
    list->setCountMember(count);
    // The field with this tag is carried from version 0x501 on, so records of 0x400 and 0x500 pass
    // over it and fLater keeps its 0.
    record->setMemberFormat(0x5AC00002u, 0, 0xFFFFFFFFu, 0x501, 0xFFFFFFFFu);
    return record;
  }
};

// The version bits of the first byte that name the current version.
constexpr uint8_t kCurrentVersionBits = 3;

// The format the first byte names.
struct FuzzFormat : CVorFormat {
  // Bit 2 keeps object versions, bit 3 selects 8-byte marks and bit 4 turns on fruit counts. Byte
  // 0x0B, for example, gives version 0x600 with 8-byte marks and neither of the others.
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, Version(byte), (byte & 0x04) != 0, true, true, true, 16, 8, (byte & 0x08) ? 8 : 4, 4,
                   4) {
    fUseFruitCount = (byte & 0x10) != 0;
  }
  // The mask keeps the index within 0 to 3, so every byte names a version.
  static VorULong Version(uint8_t byte) {
    static const VorULong versions[] = {0x400, 0x500, 0x501, 0x600};
    return versions[byte & 3];
  }
};

}  // namespace

int VorFuzzObjectRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Declared ahead of the nodes, so it is destroyed after them.
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0]);
  FuzzNode node;
  node.fEntries[31].id = 0x600DF00D;  // slots past the count stay as they were
  if (!VorFuzzReadRecord(&node, format, data + 1, size - 1)) return 0;
  if (node.fCount < 0 || node.fCount > 32) std::abort();
  // With a count of 32 the last slot is rightly overwritten, so the marker is tested only for
  // smaller counts.
  if (node.fCount < 32 && node.fEntries[31].id != 0x600DF00D) std::abort();
  if (node.isBusy() || node.getDirtyState() != 0) std::abort();
  // References read from a file hold IDs only; a one-word one never an even
  // word that could pass for a pointer.
  if (node.fRef.getLoaded() != nullptr || node.fRef.getOwner() != &node) std::abort();
  if (node.fOdd.isBound()) std::abort();
  // The engine writes only the current version, and old-format readers skip
  // items its writers always write, so the round trip is in the current
  // version with the same options.
  FuzzFormat current(data[0] | kCurrentVersionBits);
  std::vector<uint8_t> first = VorFuzzWrittenRecord(&node, current);
  FuzzNode again;
  if (!VorFuzzReadRecord(&again, current, first.data(), first.size())) std::abort();
  if (VorFuzzWrittenRecord(&again, current) != first) std::abort();
  return 1;
}

// The leading byte stays as given while the body is written in version 0x600. With formatByte 0x08
// the body uses format 0x0B, yet a reader will take it for 0x400.
std::vector<uint8_t> VorFuzzObjectRecord(uint8_t formatByte) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(formatByte | kCurrentVersionBits);
  FuzzNode node;
  node.fCount = 3;
  // Entry 2, for example, gets ID 3, mark 24 and tag 0x5AC00002.
  for (int i = 0; i < 3; ++i) node.fEntries[i] = FuzzEntry{i + 1, VorMark(8 * (i + 1)), 0x5AC00000u + VorTag(i)};
  node.fClassID = 0x815A0097;
  node.fLongLong = EVorLongLong(2, 7);
  node.fDouble = 0.5;
  node.fGuid.Data1 = 0xABCDEF01u;
  node.fChar = 'k';
  node.fFruit = 3;
  node.fLater = 99;
  node.fRef.setStoredID(0x77);
  // The ID must be odd, since the one-word reference refuses an even one.
  node.fOdd.setObject(VorObjectID(0x79), nullptr);
  std::vector<uint8_t> record{formatByte};
  std::vector<uint8_t> body = VorFuzzWrittenRecord(&node, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
