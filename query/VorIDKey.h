// VorIDKey.h: CVorIDKey, the key that selects an object by its object ID.
//
// The ID indexes, the key managers (for the object-ID part of every index
// entry), the sets and the collection key manager make one for an object.
// It is a Long typed key on the object-ID tag 0x5AC10000 holding the ID, so
// it compares, converts and hashes like every Long key (object IDs order as
// signed numbers), with a class ID of its own, 0x825A2964 (metaclass
// "CVorIDKey", parent 0x825A0000), so that it reads back as an ID key. ID 0
// sets the no-value bit: the key matches every object.
//
// Stored form: the comparison frame with the class ID 0x825A2964 as it is
// (no case-sensitivity step), the ID written with writeID under 'obj2' when
// the frame holds a value; read back through the Long reader (in a
// container stream an ID and a Long have the same stored form).
//
// Its blocks come from the Long key pool (TVorTypeKey<PVorLongType>::FPool),
// which it fits exactly.
#ifndef VOR_QUERY_VORIDKEY_H
#define VOR_QUERY_VORIDKEY_H

#include "objects/VorOrder.h"
#include "query/VorTypedKey.h"

class CVorIDKey : public TVorTypeKey<PVorLongType> {
 public:
  static constexpr VorClassID kClassID = 0x825A2964u;
  static constexpr VorClassID kParentID = 0x825A0000u;

  // On the object-ID tag holding `id`; 0 sets the no-value bit.
  explicit CVorIDKey(VorObjectID id = 0);
  CVorIDKey(const CVorIDKey& other) = default;

  CVorKey* clone() const override;
  CVorKey* getAnother() const override;  // ID 0
  void writeObject(CVorStream* stream, VorTag tag) const override;
  static void New(CVorSwizzler& result);

  VorObjectID getObjectID() const { return fValue; }

 protected:
  void writeValue(CVorStream* stream) const override;
};

#endif  // VOR_QUERY_VORIDKEY_H
