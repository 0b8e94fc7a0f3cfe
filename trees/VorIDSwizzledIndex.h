// VorIDSwizzledIndex.h: CVorIDSwizzledIndex, a leaf of object IDs in
// ascending order that keeps the objects loaded.
//
// Each of the up to 32 entries (EVorEntrySwizzled) holds an object ID and,
// in memory only, the object; an object that has left its database (no
// parent) is looked up again by ID. Purge releases every loaded object.
// Class ID 0x815A00A9, metaclass "CVorIDSwizzledIndex".
//
// Stored through its member list: the flags word, the persistent base
// members, "Entry Count", "Entry" (each entry its ID only, 4 bytes). A
// single entry read (readEntry) is inserted at its index
// (trees/VorIDLeafEntries.h).
#ifndef VOR_TREES_VORIDSWIZZLEDINDEX_H
#define VOR_TREES_VORIDSWIZZLEDINDEX_H

#include "trees/VorEntry.h"
#include "trees/VorIDLeaf.h"

class CVorIDSwizzledIndex : public TVorIDLeaf<EVorEntrySwizzled> {
 public:
  static constexpr VorClassID kClassID = 0x815A00A9u;

  CVorIDSwizzledIndex();
  // Releases every entry's object, the last entry first.
  ~CVorIDSwizzledIndex() noexcept(false) override;

  static void New(CVorSwizzler& result);
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // 'vgky' and 'vcsp' as every ID leaf (trees/VorIDLeaf.h); nothing else.
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // Busy: false. Otherwise every loaded object is released, then the node
  // offers itself.
  bool purge(CVorSwizzler& holder, VorLong* budget) const override;
  // Releases the entry's object; answers false.
  VorLong forgetChildren(VorLong index) const override;
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  virtual VorObjectID getEntryID(VorLong index);

  static CVorRecordMember* FMembers;
};

#endif  // VOR_TREES_VORIDSWIZZLEDINDEX_H
