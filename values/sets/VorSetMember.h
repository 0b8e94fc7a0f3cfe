// VorSetMember.h: CVorSetMember, the member of a set field.
//
// Describes a field of type EVorSet (values/sets/VorSet.h) of a persistent class
// or record: a set of references that follows its owner's life (construct,
// read, write, add, remove, commit, revert, update, convert, purge, lock)
// and answers the relation operations from the set. The metadata engine
// makes one for data type 0xEEC0 (CVorMember::GetByDataType, through the
// row VorSetStaticInit adds, values/sets/VorSetObject.h).
//
// The member's relative class is the set's element class and its relative
// tag the set's sort tag (setRelativeInfo sets both, and the default's). The
// default value is an empty set without owner: element class kVorPersistID,
// leaf class CVorIDList, order {kVorIDTag}, no duplicates, not random, use
// counting.
//
// Values by type code (a set value passes as the set's address):
//   0xEE Set          getValue: a word receives the field's address;
//                     setValue: a word holds a source set's address, which
//                     the field copies (a null word: false);
//                     getDefaultValue: the set whose address the word holds
//                     becomes a copy of the default
//   0x01 Pointer      getValue: a word receives the field's address
//   other             through CVorType::Convert with 0xEE on the set side,
//                     false where the converter has no rule
//
// A member with a negative offset has no field: it reads and drops a stored
// set record, writes the record of an empty set, and touches no memory in
// any other operation. A member at offset 0 locks nothing (a set that is
// the entry of a list member, as the query's result lists are); lock and
// unlock otherwise save the set's locked state in the member and give it
// back (they come in pairs and do not overlap between objects).
//
// Relations: adopt adds the relative to the set, orphan takes it out (no
// relative: empties the set, removing the former members from their
// database when the member is owning), getRelative is the first member in
// the set's order, getRelativeCount the set's count; getIterator walks the
// set in its own order when that serves the selection, else through a
// temporary query that sorts the members the selection's key accepts.
#ifndef VOR_VALUES_SETS_VORSETMEMBER_H
#define VOR_VALUES_SETS_VORSETMEMBER_H

#include "objects/VorComplexMember.h"
#include "values/sets/VorSet.h"


class CVorSetMember : public CVorComplexMember {
 public:
  CVorSetMember(VorLong offset, VorTag tag, const char* name);
  ~CVorSetMember() noexcept(false) override;

  VorDataType getDataType() const override;  // 0xEEC0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  // Sort tag, element class, subclasses flag; the default follows.
  void setRelativeInfo(VorTag sortTag, VorClassID elementClassID, bool subclasses) override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  // The parent becomes the field's owner; the field a copy of the default.
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override;
  VorULong doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                   bool forward, VorLong value) override;
  void getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                   const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                   VorLong userValue) const override;
  void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const override;
  VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const override;
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  // The set leaves the database; with a relative tag it is then emptied.
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void convert(void* object, CVorFormat* from, CVorFormat* to) override;
  bool purge(const void* object, VorLong* goal) const override;
  void lock(const void* object) override;
  void unlock(const void* object) override;
  // The owner becomes the field's (and its target location's) owner; the
  // field takes the member's tag and element class.
  void construct(const void* object, CVorPersistBase* owner) override;

  const EVorSet& getDefault() const { return fDefault; }

  // The factory row's maker (data type 0xEEC0).
  static CVorMember* Make(VorLong offset, VorTag tag, const char* name);

 private:
  EVorSet* field(const void* object) const { return static_cast<EVorSet*>(fieldOf(object)); }

  bool fSavedLocked;
  EVorSet fDefault;
};

#endif  // VOR_VALUES_SETS_VORSETMEMBER_H
