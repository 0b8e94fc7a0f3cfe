// VorTypedKey.h: TVorTypeKey<T>, the typed key of one scalar value type.
//
// A typed key matches when the member with its tag compares to its value as
// its operation asks. T is one of the value-type traits of objects/
// VorTypeTraits.h: PVorBooleanType, PVorShortType, PVorULongType,
// PVorLongType, PVorLongLongType, PVorFloatType, PVorDoubleType,
// PVorLongDoubleType, PVorGuidType. Each instance is its own key class,
// class ID 0x82000000 | code << 16 (0x825A0000 for Long), with its own
// pool FPool (query/VorKeyPool.h); the Long pool also serves the ID keys.
//
// compare: with the no-value bit set the raw ordering is 2; otherwise the
// tested value v (the target's member of the key's tag in the key's own
// type code, or the value of that tag of entry N of a node) starts as the
// type's zero, so a target without a value of the tag compares as zero,
// and is ordered against the key's value k:
//
//   T           v against k                   hash x (XOR 0x6B5ACDA5)
//   Boolean     bytes, unsigned               the byte
//   Short       signed                        sign-extended to 32 bits
//   ULong       unsigned                      the value
//   Long        signed                        the value
//   LongLong    EVorLongLong's order          the low half, or the high
//                                             half when the low half is 0
//   Float       IEEE; NaN lies above every    no XOR: the value plus
//   Double      number and equals NaN, as     1801112997 in the type's
//   LongDouble  key and as entry alike        precision (Float: the float
//                                             1801112960), truncated
//   Guid        EVorGuid::dceGuidCompare      CRC-16 of the 16 bytes,
//                                             sign-extended
//
// The floating sum is converted with explicit range checks: 2^32 or more
// gives 0xFFFFFFFF, 2^31 up to 2^32 its unsigned truncation, -2^31 up to
// 2^31 the two's complement of its truncation, and a smaller sum or NaN
// 0x80000000. The Guid CRC starts at 0xFFFF and takes each byte b in
// memory order: crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8), with the
// MSB-first CRC-16/CCITT table (polynomial 0x1021). A hash of 0 becomes 1
// and 0xFFFFFFFF becomes 0xFFFFFFFE, so a cached 0 always means "not
// computed"; setValue clears the cache.
//
// Values are exchanged by type code: the own code copies, any other goes
// through CVorType::Convert (false leaves the destination as Convert left
// it).
//
// Stored form: the comparison frame (query/VorTypeKey.h) under the stored
// class ID 0x82000000 | code << 16 (case sensitivity 0, low 14 bits clear),
// the value under 'obj2' with the type's stream operation: writeBoolean,
// writeShort, writeULong, writeLong, writeLongLong, writeFloat, writeDouble,
// writeLongDouble (10 bytes), or a 16-byte chunk for Guid. The frame is 15
// bytes in a container stream, so the keys write 16, 17, 19, 19, 23, 19,
// 23, 25 and 31 bytes; their stored lengths (getFileLength) are 17, 18, 20,
// 20, 24, 20, 24, 25 and 32, never less than what they write.
//
// Keys of this template come from their pool and are destroyed at once
// when the last reference goes; a construction that throws gives its block
// back. The nine instances are compiled once, in VorTypedKey.cpp.
#ifndef VOR_QUERY_VORTYPEDKEY_H
#define VOR_QUERY_VORTYPEDKEY_H

#include <cstddef>

#include "objects/VorTypeTraits.h"
#include "query/VorKeyPool.h"
#include "query/VorTypeKey.h"

class CVorSwizzler;

template <class T>
class TVorTypeKey : public CVorTypeKey {
 public:
  typedef typename T::ValueType ValueType;
  static constexpr VorClassID kClassID = VorTypedKeyClassID(T::FTypeCode);
  // Blocks of one key of this class.
  static CVorKeyPool FPool;

  // On the null tag, holding the type's zero.
  TVorTypeKey();
  TVorTypeKey(VorTag tag, const ValueType& value);
  // Key-base copy (flags, tag, operation, cached hash) and the value.
  TVorTypeKey(const TVorTypeKey& other) = default;

  static void* operator new(std::size_t size) { return FPool.alloc(size); }
  static void operator delete(void* block) { FPool.free(block); }
  // Deletes at once, giving the block back to the pool.
  void destruct() const override;

  CVorKey* clone() const override;
  // A new key of the class on the null tag holding zero.
  CVorKey* getAnother() const override;
  bool getValue(VorTypeCode type, void* value) const override;
  bool setValue(VorTypeCode type, const void* value) override;
  VorULong getHashValue() override;
  void* getValuePtr(VorTypeCode type) override;  // the value field
  VorLong getFileLength(const CVorFormat* format) const override;
  void writeObject(CVorStream* stream, VorTag tag) const override;
  VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const override;
  // The factory of the metaclass: a new key on the null tag holding zero.
  static void New(CVorSwizzler& result);

  const ValueType& value() const { return fValue; }
  // The class ID the stored frame carries.
  static VorClassID StoredClassID();

 protected:
  void readValue(CVorStream* stream) override;
  void writeValue(CVorStream* stream) const override;

  ValueType fValue;
};

extern template class TVorTypeKey<PVorBooleanType>;
extern template class TVorTypeKey<PVorShortType>;
extern template class TVorTypeKey<PVorULongType>;
extern template class TVorTypeKey<PVorLongType>;
extern template class TVorTypeKey<PVorLongLongType>;
extern template class TVorTypeKey<PVorFloatType>;
extern template class TVorTypeKey<PVorDoubleType>;
extern template class TVorTypeKey<PVorLongDoubleType>;
extern template class TVorTypeKey<PVorGuidType>;

// A new typed key of `code` (one of the nine type codes above) on `tag`
// holding the value at `value` (in the type's in-memory form; null: zero),
// with count 0; the string key of a text code (VorNewStringKey,
// query/VorStringKey.h); null for any other code. What the typed members' getKey
// answers (objects/VorTypedKeySeams.h).
CVorKey* VorNewTypedKey(VorTypeCode code, VorTag tag, const void* value);

#endif  // VOR_QUERY_VORTYPEDKEY_H
