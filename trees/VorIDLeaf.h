// VorIDLeaf.h: what the three ID leaves (CVorIDIndex, CVorIDList,
// CVorIDSwizzledIndex) share: their entry array (TVorIDLeaf), their
// key-manager scheme and the building of their class records.
//
// Entry array: up to 32 entries of the leaf's own entry record, each with
// its object ID first; an index outside 0 .. 31 is damage ("OS Error!",
// -3). Each leaf keeps its own stored form (trees/VorIDIndex.h,
// trees/VorIDList.h, trees/VorIDSwizzledIndex.h).
//
// Key managers: 'vgky' makes a CVorIDKey (from the Long key pool) on the
// object's ID. 'vcsp' (is the current index order good for the key?): the
// order tag is the first tag of CVorMetaClassBase::FSysOrder, or the
// object-ID tag when that order has none (or the null tag first); without a
// key, or for a key on the order tag, the answer is true unless the key
// cannot position a search (flag bit 24); otherwise the key goes to the
// collection key manager with the list (order tag, object-ID tag, null
// tag), or (object-ID tag, null tag) when the order tag is the object-ID
// tag.
//
// Class record: the persistent base members, "Entry Count", then "Entry"
// (tag 'VNet', up to 32 entries of the leaf's entry record, as many as the
// count says), then the members given.
#ifndef VOR_TREES_VORIDLEAF_H
#define VOR_TREES_VORIDLEAF_H

#include "runtime/VorError.h"
#include "runtime/VorTypes.h"
#include "trees/VorNode.h"

class CVorListMember;
class CVorRecordMember;

// The entries of an ID leaf, of record `Entry` (an EVorEntry with an fID).
template <class Entry>
class TVorIDLeaf : public CVorNode {
 public:
  static constexpr VorLong kCapacity = 32;

  EVorEntry* getEntry(VorLong index) override { return &entry(index); }
  VorLong getMaxCount() const override { return kCapacity; }
  // The entry's own values first (its ID), then the node's.
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override {
    if (entry(index).getValue(tag, type, value)) return true;
    return CVorNode::getEntryValue(index, tag, type, value);
  }

 protected:
  Entry& entry(VorLong index) const {
    if (index < 0 || index >= kCapacity) VorFail("OS Error!");
    return fEntries[index];
  }

  mutable Entry fEntries[kCapacity];
};

// 'vgky' and 'vcsp' as above; answers whether the selector was one of them.
bool VorIDLeafKeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);
// The class record over the "Entry" list `list` (tag 'VNet', owned by the
// record from now on), whose count member becomes "Entry Count"; the
// record takes the class's `name` when `classID` is `ownClassID`.
CVorRecordMember* VorIDLeafRecord(CVorRecordMember* record, VorClassID classID, VorClassID ownClassID,
                                  const char* name, CVorListMember* list);

#endif  // VOR_TREES_VORIDLEAF_H
