// VorSetObject.h: CVorSet, a persistent object that is one set, and the
// sets' share of the ordered start-up.
//
// For applications that want a set standing alone in a database: the object
// holds one EVorSet (the member "Set", data type 0xEEC0, tag 0xEEC00000)
// after the persistent object's fields, and answers iterators over it.
// Class ID 0x8800000A, parent kVorPersistID, name "CVorSet"; its metaclass
// row is in the library's class list (Source/Linux/Alone/LinuxClasses.cpp)
// and gets the object-ID index every persistent class gets. Files of format
// 0x5FF and below know no set objects of their own class ID; the old class
// ID -9 names the query class (objects/VorClassIDMap.h).
//
// Stored form: the persistent object's record (flags word, "Identity",
// "Version") followed by the set record under 0xEEC00000.
//
// VorSetStaticInit(1, 0xFFFF), called from step 5 of the start-up before
// the library's classes are registered: installs the set callbacks
// (EVorSet::AddInvertedToSetPtr, RemoveInvertedFromSetPtr and
// WriteSetEntriesPtr), the member factory's rows for data types 0xEEC0
// (set members) and 0xEEC1 (pseudo-set members), and
// builds CVorSet::FMembers. (0, 0xFFFF) at exit undoes all of it.
#ifndef VOR_VALUES_SETS_VORSETOBJECT_H
#define VOR_VALUES_SETS_VORSETOBJECT_H

#include "objects/VorPersist.h"
#include "values/sets/VorSet.h"

class CVorSet : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x8800000Au;

  // Element class, leaf class (0: derived), order (null: by object ID).
  CVorSet(VorClassID elementClassID, VorClassID leafClassID, const CVorOrder* order);
  // Element class, leaf class, sort tag.
  CVorSet(VorClassID elementClassID, VorClassID leafClassID, VorTag sortTag);
  ~CVorSet() noexcept(false) override;

  VorClassID getClassID() const override;  // kClassID
  // 0 for any child (the set's nodes are its children).
  VorLong getChildOffset(const CVorPersistBase* child) const override;
  CVorRecordMember** getMembers() const override;

  using CVorPersistBase::getIterator;
  // The iterator over the objects related through the member with `tag`
  // (the set itself for 0xEEC00000): picked by key and order, or by none.
  virtual void getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, CVorKey* key,
                           const CVorOrder* order, bool forward, VorLong userValue) const;
  virtual void getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, bool forward,
                           VorLong userValue) const;

  EVorSet& set() { return fSet; }
  const EVorSet& set() const { return fSet; }

  // The metaclass's factory: a set of any element class, leaf class
  // derived, no order, use counting on.
  static void New(CVorSwizzler& result);
  // The member "Set", then `record`'s members, then the persistent base's.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  static CVorRecordMember* FMembers;

 private:
  EVorSet fSet;
};

// The callback that writes a set's entries on export, through
// EVorSet::WriteSetEntriesPtr.
void VorWriteSetEntries(const EVorSet* set, CVorStream* stream);

void VorSetStaticInit(int initialise, int priority);

#endif  // VOR_VALUES_SETS_VORSETOBJECT_H
