// VorPseudoSetMember.h: CVorPseudoSetMember, a relation an owner has
// without storing it.
//
// The related objects are the objects of the related class (kVorPersistID:
// the owner's own class) whose member with the relative tag designates the
// owner. Nothing of the member is in the owner or its file record: every
// relation operation selects the related objects through the owner's
// database with a key built from the owner's value, so the owner can be
// iterated, counted, adopted into and orphaned from as if it held a set.
// Adopting and orphaning change the related objects, never the owner.
//
// The relation key: the related class's member with the relative tag (the
// relation member) gives a fresh key of its value type, tagged with the
// relative tag and holding the owner's value of the owner's member whose
// tag is the relation member's related tag. A relation member that is
// itself a pseudo-set member keys through a registered key class
// 0x82EE0000 with the owner itself as value. A relation whose key cannot
// be made is empty. A related class without the relative tag's member, or
// an owner without the member the relation member names, fails with
// "A pseudo-set relation has no such member!".
//
// Uses: wherever the owner is in a database, it holds one use per related
// object: add takes them all, adopt takes one, orphan of a relative gives
// one back, orphaning all gives back one per object related then (with the
// owning flag the related objects are removed from the database instead).
//
// getRelative answers the first object of the member's own iterator (the
// related objects in the related class's walk order).
//
// The metadata engine makes one for data type 0xEEC1 (the row
// VorSetStaticInit adds): relative tag and second tag null, related class
// kVorPersistID, subclasses true; setRelativeInfo then sets those.
#ifndef VOR_VALUES_SETS_VORPSEUDOSETMEMBER_H
#define VOR_VALUES_SETS_VORPSEUDOSETMEMBER_H

#include "objects/VorMember.h"

class CVorKey;

class CVorPseudoSetMember : public CVorMember {
 public:
  CVorPseudoSetMember(VorTag tag, const char* name, VorTag relativeTag, VorTag secondTag,
                      VorClassID relatedClassID, bool subclasses);
  ~CVorPseudoSetMember() noexcept(false) override;

  VorDataType getDataType() const override;  // 0xEEC1
  // True, writing nothing: the member has no value.
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;  // null
  bool getValue(const void* object, VorTypeCode type, void* value) const override;  // false
  void* getValuePtr(const void* object, VorTypeCode type) const override;            // null
  bool isEqual(const void* a, const void* b) const override;                         // false
  bool setValue(void* object, VorTypeCode type, const void* value) override;         // false
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override;
  void getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                   const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                   VorLong userValue) const override;
  void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const override;
  VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const override;
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  void update(void* object, CVorParent* parent, const void* source) override;  // nothing

  VorTag getSecondTag() const { return fSecondTag; }

  // The factory row's maker (data type 0xEEC1); the offset is not used.
  static CVorMember* Make(VorLong offset, VorTag tag, const char* name);

 private:
  // The related objects of the owner, in the related class's walk order.
  void relatedWalk(TVorSwizzler<CVorIterator>& iterator, const CVorPersistBase* owner) const;
  // The key that selects the objects designating the owner; null when the
  // relation member gives none.
  void relationKey(TVorSwizzler<CVorKey>& key, const CVorPersistBase* owner,
                   CVorDatabase* database) const;

  VorTag fSecondTag;
};

#endif  // VOR_VALUES_SETS_VORPSEUDOSETMEMBER_H
