// VorMetaKey.h: CVorMetaKey, the selection key of the class iterators.
//
// Its candidates are metaclasses, the entries of a metaclass table: the key
// selects the classes of a kind. Fields after the key base (tag 'mete'):
//
//   selection flags  0x80000000 subclasses only, 0x40000000 application
//                    domain, 0x20000000 factory rule, 0x10000000 no
//                    application classes (objects/VorMetaClass.h)
//   class ID         a class that always matches; in the application
//                    domain, the class whose subclasses are selected
//   type mask        bits the second byte of a candidate's class ID (bits
//                    16-23) must all hold; 0 for none
//   family byte      the top byte a candidate's class ID must have outside
//                    the application domain; 0 for none
//
// An application class, here, has a class ID with the top bit clear or the
// top byte 0xC5. compare relates entry N of a table (index 0 or more):
//   no value: 2; the key's class itself: 2;
//   domain bit set and an application class: 0 with the no-application bit,
//     0 under the factory rule without a factory, else 2 when there is no
//     class or subclasses are not asked for, else whether the candidate
//     derives from the class (the global registry's chain): 2 or 0;
//   otherwise: 2 under the factory rule with a factory; 0 without a family;
//     0 unless the top bit is set and the top byte is the family; 0 when
//     the second byte misses a bit of the mask; else 2.
// The answer is the key's operation of that relation. A candidate given as
// an object (index below 0) is never a metaclass: relation 0.
//
// A new key has no value (it matches every candidate); the class iterators
// clear that bit once they have set the fields.
#ifndef VOR_QUERY_VORMETAKEY_H
#define VOR_QUERY_VORMETAKEY_H

#include "query/VorKey.h"

class CVorMetaClassBase;

class CVorMetaKey : public CVorKey {
 public:
  // No value, the application domain, the class given.
  explicit CVorMetaKey(VorClassID classID);
  // The key base's copy, then the fields.
  CVorMetaKey(const CVorMetaKey& other);
  ~CVorMetaKey() noexcept(false) override;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;  // CVorMetaKey(0)
  void* getValuePtr(VorTypeCode type) override;  // null: no value buffer
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;

  VorULong getSelection() const { return fSelection; }
  void setSelection(VorULong selection) { fSelection = selection & 0xF0000000u; }
  VorClassID getClassID() const override { return fClassID; }
  void setClassID(VorClassID classID) { fClassID = classID; }
  VorULong getTypeMask() const { return fTypeMask; }
  void setTypeMask(VorULong mask) { fTypeMask = mask; }
  VorULong getFamily() const { return fFamily; }
  void setFamily(VorULong family) { fFamily = family; }

  static bool IsApplicationClass(VorClassID classID) {
    return (classID & 0x80000000u) == 0 || (classID >> 24) == 0xC5;
  }

 private:
  // The relation of a metaclass to the key (before the operation).
  VorLong relate(const CVorMetaClassBase* meta) const;

  VorULong fSelection;
  VorClassID fClassID;
  VorULong fTypeMask;
  VorULong fFamily;
};

#endif  // VOR_QUERY_VORMETAKEY_H
