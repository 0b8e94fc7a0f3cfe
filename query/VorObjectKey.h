// VorObjectKey.h: CVorObjectKey, the key that matches one object by
// identity.
//
// The key holds a counted reference to its object (so the object stays in
// memory while the key lives). compare takes the object under test (the
// target, or the object of entry N of a node, held for the call) and orders
// it against the held one: 2 when it is the same object in memory (or the
// key's no-value bit is set), else 4 when it lies at the higher address and
// 1 at the lower (unsigned), then maps that through the operation mask; the
// side code is the answer. A key without an object matches only entries
// without one.
//
// Object keys are never stored (they write nothing); tag and class ID
// 0x82002F62; general allocator.
#ifndef VOR_QUERY_VOROBJECTKEY_H
#define VOR_QUERY_VOROBJECTKEY_H

#include "query/VorKey.h"
#include "runtime/VorSwizzler.h"

class CVorSwizzler;

class CVorObjectKey : public CVorKey {
 public:
  static constexpr VorClassID kClassID = 0x82002F62u;

  // Holds `object` (counted; null allowed); tag 0x82002F62.
  explicit CVorObjectKey(CVorRefCntID* object = nullptr);
  // Key-base copy holding the same object.
  CVorObjectKey(const CVorObjectKey& other) = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;  // no object
  // The address of the held object reference, whatever the type.
  void* getValuePtr(VorTypeCode type) override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  static void New(CVorSwizzler& result);

  CVorRefCntID* getObject() const { return fObject; }

 private:
  TVorSwizzler<CVorRefCntID> fObject;
};

#endif  // VOR_QUERY_VOROBJECTKEY_H
