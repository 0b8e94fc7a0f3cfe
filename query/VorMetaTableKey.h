// VorMetaTableKey.h: CVorMetaTableKey, the key with which a metaclass table
// searches itself by class ID.
//
// A Long key on the tag 'mete' whose value is a class ID. Compared with
// entry N of a table it takes the entry's metaclass (the entry's value of
// 'mete' as a pointer) and orders the metaclass's class ID against the
// key's value as unsigned numbers (class IDs with the top bit set lie above
// every application class): 2 equal, 4 when the entry's ID is greater, 1
// when smaller; the key's operation then gives the answer. A key without a
// value matches every entry; an entry without a metaclass is unordered (0).
//
// Tables build it on the stack for their own searches; clone and
// getAnother come from the Long key pool.
#ifndef VOR_QUERY_VORMETATABLEKEY_H
#define VOR_QUERY_VORMETATABLEKEY_H

#include "query/VorTypedKey.h"

class CVorMetaTableKey : public TVorTypeKey<PVorLongType> {
 public:
  explicit CVorMetaTableKey(VorClassID classID = 0);
  CVorMetaTableKey(const CVorMetaTableKey& other) = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;

  VorClassID getClassID() const override { return VorClassID(fValue); }
};

#endif  // VOR_QUERY_VORMETATABLEKEY_H
