// VorClassKey.h: CVorClassKey, the key that matches the objects of one
// class, optionally with its subclasses.
//
// Index iterators add one as a term to keep a walk within a class.
// compare takes the class ID of the object under test (the target's, or
// that of the object of entry N of a node, released at once) and answers 2
// when the key's no-value bit is set, the class IDs are equal, or the key is
// deep and the metaclass of the object's class (in the target's database)
// derives from the key's class (its superclasses found in the global
// registry or in that database's own table); otherwise 0. No operation mask applies: a
// class key never answers 1 or 4, so an AND key led by one ends a
// key-bounded walk at the first object of another class. An object's class
// without a metaclass in that database answers 0 (no match), and so does an
// entry without an object.
//
// getClassID answers the class ID held.
// Class keys are never stored; tag and class ID 0x825A236C; general
// allocator.
#ifndef VOR_QUERY_VORCLASSKEY_H
#define VOR_QUERY_VORCLASSKEY_H

#include "query/VorKey.h"

class CVorSwizzler;

class CVorClassKey : public CVorKey {
 public:
  static constexpr VorClassID kClassID = 0x825A236Cu;

  // The class and whether subclasses match too; tag 0x825A236C.
  explicit CVorClassKey(VorClassID classID = 0, bool deep = false);
  CVorClassKey(const CVorClassKey& other) = default;

  VorClassID getClassID() const override { return fClassID; }
  bool isDeep() const { return fDeep; }

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;  // class 0, not deep
  // The value (converted from `type` to Long) becomes the class ID and the
  // hash is cleared; answers whether the conversion succeeded.
  bool setValue(VorTypeCode type, const void* value) override;
  // The address of the class ID, whatever the type.
  void* getValuePtr(VorTypeCode type) override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  static void New(CVorSwizzler& result);

 private:
  VorClassID fClassID;
  bool fDeep;
};

#endif  // VOR_QUERY_VORCLASSKEY_H
