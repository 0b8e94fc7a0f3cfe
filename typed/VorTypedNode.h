// VorTypedNode.h: TVorNode<PVorIndirectEntry, T, N>, the leaf of a member
// index over one scalar value type.
//
// A member index over values of type T keeps its entries (typed/
// VorTypedEntry.h: object ID and value) in leaves of this class, at most 32,
// in value-then-ID order; the tree code (trees/VorNode.h, trees/
// VorCollection.h) searches, inserts, splits, merges and walks them through
// the entry operations below, steered by the keys of the index class's key
// manager (typed/VorTypedKeyManager.h). The node never compares values
// itself. Inner nodes above typed leaves are CVorInode. N is the type's
// index-node traits (objects/VorTypeTraits.h): the class ID (Long:
// 0x815A0080) and the metaclass name.
//
// The entries name their objects by ID: a typed node owns no objects. Its
// own rules beside the tree code's:
//   insertObject  a fresh entry filled from the object (its value of the
//                 current order tag, or T's starting value when it gives
//                 none), then CVorNode::insertEntry
//   getObject     holds the node meanwhile (recycling set off by loading
//                 the object cannot destroy it) and looks the object up by
//                 ID under a search gate
//   commit        false while the node is busy (0x0200); else the
//                 persistent object's commit
//   purge         0 while busy, and during the first, gentlest recycling
//                 pass (desperation 0); otherwise the purge cursor goes
//                 back to 0 and the persistent object's purge decides
//   getChildOffset -1 and forgetChildren 0: no child is ever held
//   insertInvertedObject the collection's, which does nothing
//
// Stored form, as every persistent object (its flags word, then its record
// in order): the persistent base members, "Entry Count" (Short, 'VNcn'),
// "Entry" (a list, 'VNet': Entry Count entry records, room for 32 kept);
// each entry record as typed/VorTypedEntry.h says. A count outside 0 .. 32
// read from a file is refused by the list member ("OS Error!", -3) before
// any entry is read; an entry index outside 0 .. 31 is refused too.
//
// The class's record (FMembers) is built by CreateMetadata once, and its
// metaclass (held by FMeta, made and released by the registration,
// typed/VorTypedFamily.h) names New as its factory.
#ifndef VOR_TYPED_VORTYPEDNODE_H
#define VOR_TYPED_VORTYPEDNODE_H

#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersistGate.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "trees/VorIDLeaf.h"
#include "trees/VorNode.h"
#include "typed/VorTypedEntry.h"

template <class E, class T, class N>
class TVorNode;

template <class T, class N>
class TVorNode<PVorIndirectEntry, T, N> : public CVorNode {
 public:
  typedef TVorTypeEntry<PVorIndirectEntry, T> Entry;
  static constexpr VorClassID kClassID = N::FIndexClassID;
  static constexpr VorLong kCapacity = CVorNode::kDefaultCapacity;

  // An empty node; every entry holds ID 0 and T's starting value.
  TVorNode() = default;
  ~TVorNode() noexcept(false) override = default;

  // The factory of the class's metaclass: a new empty node into `result`.
  static void New(CVorSwizzler& result) {
    TVorNode* node = new TVorNode;
    if (result.get() != node) result = node;
  }
  // The class record over `record` (may be null) for `classID`.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID) {
    CVorRecordMember* entry = Entry::CreateMetadata(0, 0, "", nullptr);
    auto* list = new TVorListMember<Entry>(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry", entry);
    return VorIDLeafRecord(record, classID, kClassID, N::FIndexClassName, list);
  }

  // --- the persistent object ------------------------------------------------------
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  bool purge(CVorSwizzler& holder, VorLong* budget) const override {
    if (isBusy() || CVorRecyclable::GetDesperation() == 0) return false;
    setPurgeCursor(0);
    return CVorPersistBase::purge(holder, budget);
  }
  // Kept at desperation 0, and at every level while dirty; no children.
  VorLong staysThrough(VorDesperation level) const override {
    if (isBusy() || !membersPurgeNothing()) return -1;
    if (getDirtyState() != 0) return kVorDesperationHigh;
    return level == kVorDesperationNone ? VorLong(kVorDesperationNone) : -1;
  }
  VorLong getChildOffset(const CVorPersistBase*) const override { return -1; }
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep) override {
    if (isBusy()) return false;
    return CVorPersistBase::commit(stream, force, move, deep);
  }
  VorLong forgetChildren(VorLong) const override { return 0; }
  void removeTemps(bool) override {}

  // --- the collection -------------------------------------------------------------
  bool getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const override {
    if (entry(index).getValue(tag, type, value)) return true;
    return CVorNode::getEntryValue(index, tag, type, value);
  }
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override {
    TVorSwizzler<CVorCollection> hold(const_cast<TVorNode*>(this));
    CVorPersistGate gate(kVorGateSearch);
    entry(index).getObject(object, hold, index, &gate);
  }
  void cloneEntry(VorLong index, const EVorEntry* source, const CVorPersistBase*) override {
    entry(index).update(this, source);
  }
  EVorEntry* getEntry(VorLong index) override { return &entry(index); }
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override {
    Entry fresh;
    fresh.fill(object);
    insertEntry(verb, index, &fresh, nullptr);
  }
  void updateEntry(VorLong index, const EVorEntry* source) override { entry(index).update(this, source); }

  static CVorRecordMember* FMembers;
  static CVorMetaSwizzler* FMeta;  // made by the registration

 private:
  Entry& entry(VorLong index) const {
    if (index < 0 || index >= kCapacity) VorFail("OS Error!");
    return fEntries[index];
  }
  // Where the entry array lies inside a node.
  static VorLong EntriesOffset() {
    static const VorLong offset = [] {
      TVorNode probe;
      return VorFieldOffset(probe, probe.getEntry(0));
    }();
    return offset;
  }

  mutable Entry fEntries[kCapacity];
};

template <class T, class N>
CVorRecordMember* TVorNode<PVorIndirectEntry, T, N>::FMembers = nullptr;
template <class T, class N>
CVorMetaSwizzler* TVorNode<PVorIndirectEntry, T, N>::FMeta = nullptr;

#endif  // VOR_TYPED_VORTYPEDNODE_H
