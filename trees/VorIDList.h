// VorIDList.h: CVorIDList, a leaf of object IDs in ascending order.
//
// Each of the up to 32 entries (EVorEntryIndirect) holds only an object ID;
// the objects are found by ID through the database when they are needed
// (in the target database when one is set). Lists and sets kept in ID order
// use it. Class ID 0x815A008B, metaclass "CVorIDList".
//
// Stored through its member list: the flags word, the persistent base
// members, "Entry Count", "Entry" (each entry its ID only, 4 bytes). A
// single entry read (readEntry) is inserted at its index
// (trees/VorIDLeafEntries.h).
#ifndef VOR_TREES_VORIDLIST_H
#define VOR_TREES_VORIDLIST_H

#include "trees/VorEntry.h"
#include "trees/VorIDLeaf.h"

class CVorIDList : public TVorIDLeaf<EVorEntryIndirect> {
 public:
  static constexpr VorClassID kClassID = 0x815A008Bu;

  CVorIDList();

  static void New(CVorSwizzler& result);
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // 'vgky' and 'vcsp' as every ID leaf (trees/VorIDLeaf.h); nothing else.
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;
  virtual VorObjectID getEntryID(VorLong index);

  static CVorRecordMember* FMembers;
};

#endif  // VOR_TREES_VORIDLIST_H
