// VorInode.h: CVorInode, the inner node of every tree.
//
// An inner node holds no keys: each of its up to 32 entries (trees/
// VorInodeEntry.h) is a child node's file mark and, while the child is
// loaded, a counted reference to it. A search decides which child to enter
// by descending into children and comparing the key with leaf entries
// (findEntry probes the first and last child, then bisects the others).
//
// Class ID 0x81000080, metaclass "CVorInode" (superclass 0x80000000, the
// collection key manager). Fields after CVorTnode's: 32 entries, of which
// the first Entry Count are in use, in key order of their subtrees.
//
// Invariants:
//   - a loaded child's parent is this node and its ID its entry index
//     (updateEntry keeps both);
//   - in a stored tree an entry's Mark is its child's file mark (add,
//     commit and convert copy it whenever it is given or changes);
//   - Fruit Count is the sum of the children's fruit counts;
//   - a node taken out of its tree by collapse has ID -1 and no parent;
//     commit and purge leave it alone.
//
// Stored form (through the member list): the persistent-object part,
// "Entry Count", "Fruit Count", then "Entry" (tag 'VNet', list of Entry
// Count inner-node entries, room for 32 kept in the file).
#ifndef VOR_TREES_VORINODE_H
#define VOR_TREES_VORINODE_H

#include "trees/VorInodeEntry.h"
#include "trees/VorTnode.h"

class CVorInode : public CVorTnode {
 public:
  static constexpr VorLong kCapacity = 32;

  CVorInode();
  ~CVorInode() noexcept(false) override;

  // The factory of the metaclass: an empty inner node into `result`.
  static void New(CVorSwizzler& result);
  // As New; with a database the node is added to it (it gets a mark).
  static void GetOne(TVorSwizzler<CVorInode>& node, const CVorDatabase* database);
  // The class record: the inner-node entry list after "Entry Count" and
  // "Fruit Count".
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  // --- the persistent object ----------------------------------------------------
  VorClassID getClassID() const override { return kInodeClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  bool purge(CVorSwizzler& holder, VorLong* budget) const override;
  VorLong staysThrough(VorDesperation level) const override;
  VorLong getChildOffset(const CVorPersistBase* child) const override;
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep) override;
  VorLong forgetChildren(VorLong index) const override;
  void remove(CVorDatabase* database) override;
  VorMark convert(CVorFormat* from, CVorFormat* to) override;

  // --- the collection -------------------------------------------------------------
  void findEntry(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                 VorLong* side, VorLong* match, CVorPersistGate* gate) const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  void getNextChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  void getPrevChild(TVorSwizzler<CVorCollection>& child, VorLong index) const override;
  // Puts the node `object` under this one at `index` (it loses the root
  // flag).
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  void removeTemps(bool flag) override;
  // The slot takes the source's child (moved, not copied) and Mark; the
  // child's parent and ID follow.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // --- inner-node operations ----------------------------------------------------------
  void collapse(CVorDoDBVerb& verb) override;
  void combine(CVorDoDBVerb& verb, VorLong childIndex) override;
  void addEntry(CVorDoDBVerb& verb, VorLong childIndex, VorLong position, const EVorEntry* entry,
                const CVorPersistBase* object) override;

  // The child at `index` (read when needed), then its own findEntry with
  // the same arguments: one probe is a descent to a leaf.
  void getEntryByIndex(TVorSwizzler<CVorCollection>& node, const CVorKey* key, VorLong& index,
                       VorLong* side, VorLong* match, CVorPersistGate* gate) const;
  // The loaded child at `index` without reading it (null when not loaded).
  CVorCollection* loadedChild(VorLong index) const;
  VorMark getChildMark(VorLong index) const { return fEntries[index].fMark; }
  // The hint of the first ID under the child at `index` (0: none; see
  // EVorInodeEntry), and setting it. Outside the capacity: none, nothing.
  VorObjectID getFirstIDHint(VorLong index) const {
    return index >= 0 && index < kCapacity ? fEntries[index].getFirstIDHint() : 0;
  }
  void setFirstIDHint(VorLong index, VorObjectID id) const {
    if (index >= 0 && index < kCapacity) fEntries[index].setFirstIDHint(id);
  }

  static CVorRecordMember* FMembers;

 private:
  // A non-root node with one child takes one from a sibling that can spare
  // it; false when none can.
  bool borrowFromSibling(CVorDoDBVerb& verb);
  // Entry `index` (every slot below the count holds a child).
  EVorInodeEntry* childEntry(VorLong index) const override;
  // The child at `index` as a collection (read when needed).
  void child(TVorSwizzler<CVorCollection>& node, VorLong index) const override;

  mutable EVorInodeEntry fEntries[kCapacity];

  friend struct CVorNodeOffsets;
};

#endif  // VOR_TREES_VORINODE_H
