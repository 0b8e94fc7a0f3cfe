// VorSetFuzz.cpp: embedded set records read from outside bytes.
#include "tests/fuzz/support/VorSetFuzz.h"

#include <cstdlib>

#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "values/sets/VorSetObject.h"

namespace {

// Turns raw bytes into an embedded set's fields and back, with one byte choosing the format in
// both directions. VorFuzzSetRead loads a holder, tests what was loaded, then writes, reads and
// writes it again in the current version, and repeats the comparison through a CVorSet.
// VorFuzzSetRecord builds input of the shape VorFuzzSetRead takes. Both put a block queue in place
// before any record is read or written.
VorULong VersionOf(uint8_t byte) {
  static const VorULong versions[8] = {0x600, 0x501, 0x500, 0x4FF, 0x300, 0x5FF, 0x600, 0x600};
  return versions[byte & 7];
}

// With `current` true the version and the three set flags are fixed, but bits 3 and 4 still come
// from the byte. Byte 0x09 gives version 0x501 with 8-byte marks and no set flags, and its current
// form gives 0x600 with 8-byte marks and all three flags.
struct FuzzFormat : CVorFormat {
  FuzzFormat(uint8_t byte, bool current)
      : CVorFormat(0, current ? 0x600 : VersionOf(byte), (byte & 0x10) != 0, current || (byte & 0x20) != 0,
                   current || (byte & 0x40) != 0, current || (byte & 0x80) != 0, 16, 8, (byte & 0x08) ? 8 : 4,
                   4, 4) {}
};

// Compares field by field and leaves out the owner, which differs between the objects compared.
bool SameSet(const EVorSet& a, const EVorSet& b) {
  if (a.getLeafClassID() != b.getLeafClassID() || a.getCount() != b.getCount() ||
      a.getObjClassID() != b.getObjClassID() || a.getFlags() != b.getFlags() || a.getMark() != b.getMark() ||
      a.getTargetLocation().getStoredID() != b.getTargetLocation().getStoredID())
    return false;
  // The counts must agree first, since the loop uses one index for both orders.
  if (a.getOrder().getCount() != b.getOrder().getCount()) return false;
  for (VorShort i = 0; i < a.getOrder().getCount(); ++i)
    if (a.getOrder().getTag(i) != b.getOrder().getTag(i)) return false;
  return true;
}

}  // namespace

int VorFuzzSetRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0], false);
  TVorSwizzler<VorSetHolder> owner(new VorSetHolder);
  // Only this first read may fail. Every later read takes bytes already accepted or just written,
  // so a failure there aborts.
  if (!VorFuzzReadRecord(owner, format, data + 1, size - 1)) return 0;
  const EVorSet& set = owner->fSet;
  if (set.getCount() < 0) std::abort();
  // The top byte alone is tested: 0x815A0097 passes, 0x825A0000 does not.
  if ((VorULong(set.getLeafClassID()) & 0xFF000000u) != 0x81000000u) std::abort();
  if (set.getLoadedRoot() != nullptr) std::abort();
  if (set.getTargetLocation().getOwner() != owner.get()) std::abort();
  // The engine writes the current version only.
  FuzzFormat current(data[0], true);
  // These bytes are the reference for both later writes.
  std::vector<uint8_t> first = VorFuzzWrittenRecord(owner, current);
  TVorSwizzler<VorSetHolder> again(new VorSetHolder);
  if (!VorFuzzReadRecord(again, current, first.data(), first.size())) std::abort();
  if (!SameSet(again->fSet, set)) std::abort();
  if (VorFuzzWrittenRecord(again, current) != first) std::abort();
  // A set object's record has the same layout (the persistent object's
  // record, then the set): made as the holder's, it reads the same set
  // from the same bytes.
  TVorSwizzler<CVorSet> object(new CVorSet(kVorSetElementID, 0, kVorNullTag));
  // (Use counting is the object's setting, not stored.)
  object->set().fFlags &= ~EVorSet::kUseCountFlag;
  // Reads the original input in its own format, not the rewritten bytes in `first`.
  if (!VorFuzzReadRecord(object, format, data + 1, size - 1)) std::abort();
  if (!SameSet(object->set(), set) || object->set().getOwner() != object.get()) std::abort();
  if (VorFuzzWrittenRecord(object, current) != first) std::abort();
  return 1;
}

std::vector<uint8_t> VorFuzzSetRecord(uint8_t formatByte, uint32_t count) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(formatByte, false);
  TVorSwizzler<VorSetHolder> owner(new VorSetHolder);
  EVorSet& set = owner->fSet;
  // The count goes straight into the field. No member is added, so nothing stands behind the
  // number.
  set.fCount = VorLong(count);
  CVorOrder order;
  order.addTag(kVorSetValueTag);
  order.addTag(kVorIDTag);
  set.fOrder = order;
  set.fFlags |= EVorSet::kRandomFlag | EVorSet::kDuplicatesFlag;
  set.fTarget.setStoredID(0x2F);
  set.setMark(0x400);
  // The format byte leads because VorFuzzSetRead takes data[0] as format and the rest as record.
  std::vector<uint8_t> record{formatByte};
  std::vector<uint8_t> body = VorFuzzWrittenRecord(owner, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
