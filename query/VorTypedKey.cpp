// VorTypedKey.cpp: the nine typed keys.
#include "query/VorTypedKey.h"

#include <cmath>
#include <cstring>

#include "objects/VorTypeStreamForms.h"
#include "query/VorKeyNodeSeams.h"
#include "query/VorStringKey.h"
#include "runtime/VorSwizzler.h"
#include "types/VorType.h"

namespace {

// Equals 1801112997 in decimal, the constant FloatingOps adds; the other kinds XOR it into their
// hash instead.
constexpr VorULong kHashSeed = 0x6B5ACDA5u;

// The ordering of a three-way compare's answer.
VorLong SignOrder(int c) { return c == 0 ? 2 : c < 0 ? 1 : 4; }

template <class V>
VorLong IntegerOrder(V v, V k) {
  // Compares instead of subtracting, since a difference could overflow for signed values and would
  // wrap for unsigned ones: 0 - 1 would look large and positive.
  return v == k ? 2 : v < k ? 1 : 4;
}

// NaN has one place: above every number, equal to NaN.
VorLong FloatingOrder(double v, double k) {
  // Without this case both comparisons below would be false for NaN, giving 4 whichever side it
  // stood on. Here a tested 5 against a NaN key gives 1, and the reverse gives 4, so the order
  // stays consistent.
  bool vNaN = std::isnan(v);
  bool kNaN = std::isnan(k);
  if (vNaN || kNaN) return vNaN && kNaN ? 2 : vNaN ? 4 : 1;
  return v == k ? 2 : v < k ? 1 : 4;
}

// The floating sum as an unsigned 32-bit number (see the header).
VorULong FloatingHash(double sum) {
  // Written as a negated >= so that NaN, for which every ordered comparison is false, also ends
  // here. The range tests come before the casts because converting an out-of-range floating value
  // to an integer is undefined.
  if (!(sum >= -2147483648.0)) return 0x80000000u;  // below -2^31, or NaN
  if (sum >= 4294967296.0) return 0xFFFFFFFFu;
  // Sums from 2^31 up to 2^32 do not fit a signed 32-bit integer, so they pass through the wider
  // type: 3000000000.0 becomes 0xB2D05E00.
  if (sum >= 2147483648.0) return VorULong(VorLongLongValue(sum));
  // Goes through the signed type so that negative sums are defined as well: -1.0 becomes
  // 0xFFFFFFFF.
  return VorULong(VorLong(sum));
}

struct Crc16Table {
  VorUShort entry[256];
};

// The MSB-first CRC-16/CCITT table: entry i is the CRC of the byte i.
constexpr Crc16Table MakeCrc16Table() {
  Crc16Table table{};
  for (int i = 0; i < 256; ++i) {
    // Entry 1 starts as 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts that bit
    // out and leaves 0x1021.
    VorUShort crc = VorUShort(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) != 0 ? VorUShort((crc << 1) ^ 0x1021) : VorUShort(crc << 1);
    table.entry[i] = crc;
  }
  return table;
}

constexpr Crc16Table kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table.entry[1] == 0x1021 && kCrc16Table.entry[2] == 0x2042, "CRC-16/CCITT");

VorULong GuidHash(const EVorGuid& guid) {
  uint8_t bytes[EVorGuid::kSize];
  // Hashes the GUID as it lies in memory, so the byte order of its fields influences the result.
  std::memcpy(bytes, &guid, sizeof bytes);
  VorUShort crc = 0xFFFF;
  for (uint8_t b : bytes) crc = VorUShort(kCrc16Table.entry[(crc ^ b) & 0xFF] ^ (crc >> 8));
  // The 16-bit result is sign-extended before the seed is mixed in: 0x8001 becomes 0xFFFF8001 and
  // hashes to 0x94A54DA4.
  return VorULong(VorLong(int16_t(crc))) ^ kHashSeed;
}

// What differs between the types: ordering, hash and stored length of the
// key. The value item itself is the type's stream form
// (objects/VorTypeStreamForms.h).
template <class T>
struct Ops;

// Integers: ordered by value, hashed as the value sign-extended to 32 bits.
template <class V, VorLong kLength>
struct IntegerOps {
  // The length is the base's 16 plus the size of the value: 18 for a 2-byte integer, 20 for a
  // 4-byte one.
  static constexpr VorLong kKeyLength = kLength;
  static VorLong Order(V v, V k) { return IntegerOrder(v, k); }
  // A short of -1 widens to 0xFFFFFFFF and hashes to 0x94A5325A, the same as a long of -1.
  static VorULong Hash(V v) { return VorULong(VorLong(v)) ^ kHashSeed; }
};

// Floating types: NaN in its one place, hashed by the sum with the seed in
// the type's own precision (for Float the float nearest to it, 1801112960).
template <class V, VorLong kLength>
struct FloatingOps {
  static constexpr VorLong kKeyLength = kLength;
  static VorLong Order(V v, V k) { return FloatingOrder(v, k); }
  // Small floats vanish in the sum: near 1.8 billion neighbouring floats are 128 apart, so 1.0 and
  // 2.0 both hash to 1801112960. Equal hashes therefore never prove equal values.
  static VorULong Hash(V v) { return FloatingHash(double(v + V(1801112997.0))); }
};

template <>
struct Ops<PVorBooleanType> {
  static constexpr VorLong kKeyLength = 17;
  static VorLong Order(uint8_t v, uint8_t k) { return IntegerOrder(v, k); }
  static VorULong Hash(uint8_t v) { return VorULong(v) ^ kHashSeed; }
};

template <>
struct Ops<PVorShortType> : IntegerOps<VorShort, 18> {};
template <>
struct Ops<PVorULongType> : IntegerOps<VorULong, 20> {};
template <>
struct Ops<PVorLongType> : IntegerOps<VorLong, 20> {};

template <>
struct Ops<PVorLongLongType> {
  static constexpr VorLong kKeyLength = 24;
  static VorLong Order(const EVorLongLong& v, const EVorLongLong& k) { return SignOrder(EVorLongLong::Compare(v, k)); }
  // Only one half takes part: 5 and 2^32 + 5 share a hash. Falling back to the high half keeps
  // multiples of 2^32 from all hashing alike.
  static VorULong Hash(const EVorLongLong& v) { return (v.low != 0 ? v.low : VorULong(v.high)) ^ kHashSeed; }
};

template <>
struct Ops<PVorFloatType> : FloatingOps<float, 20> {};
template <>
struct Ops<PVorDoubleType> : FloatingOps<double, 24> {};
// The frame's 15 bytes and the 10-byte stored value.
template <>
struct Ops<PVorLongDoubleType> : FloatingOps<VorLongDouble, 25> {};

template <>
struct Ops<PVorGuidType> {
  static constexpr VorLong kKeyLength = 32;
  static VorLong Order(const EVorGuid& v, const EVorGuid& k) { return SignOrder(EVorGuid::dceGuidCompare(v, k)); }
  static VorULong Hash(const EVorGuid& v) { return GuidHash(v); }
};

}  // namespace

// Each instantiation gets its own pool, with blocks sized for exactly that key class.
template <class T>
CVorKeyPool TVorTypeKey<T>::FPool(sizeof(TVorTypeKey<T>));

template <class T>
TVorTypeKey<T>::TVorTypeKey() : CVorTypeKey(kVorNullTag), fValue(T::FValueDefault) {}

template <class T>
TVorTypeKey<T>::TVorTypeKey(VorTag tag, const ValueType& value) : CVorTypeKey(tag), fValue(value) {}

// The key must have been allocated with new, and no caller may touch it after this returns.
template <class T>
void TVorTypeKey<T>::destruct() const {
  delete this;
}

template <class T>
CVorKey* TVorTypeKey<T>::clone() const {
  return new TVorTypeKey(*this);
}

// Unlike clone, carries over neither tag nor value: the result is a fresh key of the same class on
// the null tag.
template <class T>
CVorKey* TVorTypeKey<T>::getAnother() const {
  return new TVorTypeKey();
}

template <class T>
bool TVorTypeKey<T>::getValue(VorTypeCode type, void* value) const {
  // The key's own type is copied as raw bytes, so the destination needs room for a whole ValueType
  // but no particular alignment. Other types depend on Convert, whose failure is passed on.
  if (type == T::FTypeCode) {
    std::memcpy(value, &fValue, sizeof(ValueType));
    return true;
  }
  return CVorType::Convert(T::FTypeCode, &fValue, type, value);
}

template <class T>
bool TVorTypeKey<T>::setValue(VorTypeCode type, const void* value) {
  if (type == T::FTypeCode) {
    std::memcpy(&fValue, value, sizeof(ValueType));
  } else if (!CVorType::Convert(type, value, T::FTypeCode, &fValue)) {
    // A failed conversion leaves before clearHash, so the cached hash survives a refused value.
    return false;
  }
  // getHashValue returns a non-zero cached hash without looking at the value, so every accepted
  // value has to reset it.
  clearHash();
  return true;
}

template <class T>
VorULong TVorTypeKey<T>::getHashValue() {
  // Zero marks a hash not yet computed, so a real 0 is moved to 1; a long key equal to the seed is
  // such a case. 0xFFFFFFFF is kept out as well and becomes 0xFFFFFFFE. Both shifts only add a
  // possible collision.
  if (cachedHash() != 0) return cachedHash();
  VorULong hash = Ops<T>::Hash(fValue);
  if (hash == 0) hash = 1;
  if (hash == 0xFFFFFFFFu) hash = 0xFFFFFFFEu;
  storeHash(hash);
  return hash;
}

template <class T>
void* TVorTypeKey<T>::getValuePtr(VorTypeCode) {
  // Points into the key itself, whatever type is asked for, and is valid only while the key lives.
  // A write through it does not pass through clearHash.
  return &fValue;
}

template <class T>
VorLong TVorTypeKey<T>::getFileLength(const CVorFormat*) const {
  return Ops<T>::kKeyLength;
}

template <class T>
VorClassID TVorTypeKey<T>::StoredClassID() {
  // Starts from the class's own ID, sets the case sensitivity to 0 and clears the low 14 bits, so
  // that keys of one type are stored under one ID.
  CVorKeyID id(kClassID);
  id.setCaseSensitivity(VorCaseSensitivity(0));
  return id.get() & ~VorClassID(0x3FFF);
}

template <class T>
void TVorTypeKey<T>::writeObject(CVorStream* stream, VorTag tag) const {
  // writeComparison calls back into writeValue below, between opening and closing the frame.
  writeComparison(stream, tag, StoredClassID());
}

template <class T>
void TVorTypeKey<T>::readValue(CVorStream* stream) {
  // The temporary T only selects the overload for the type. This must stay the counterpart of
  // writeValue, with the same stream form and tag.
  fValue = VorReadValue(T(), stream, kVorKeyValueTag);
}

template <class T>
void TVorTypeKey<T>::writeValue(CVorStream* stream) const {
  VorWriteValue(T(), stream, fValue, kVorKeyValueTag);
}

template <class T>
VorLong TVorTypeKey<T>::compare(const CVorPersistBase* target, VorLong index, VorLong* side) const {
  // A key without a value keeps 2, as if every target were equal to it, and the operation then
  // decides the answer.
  VorLong ordering = 2;
  if (!hasFlag(kVorKeyNoValue)) {
    ValueType tested = T::FValueDefault;
    // The fetch result is ignored on purpose: a target without the member is ordered by the
    // default, so against a long key of 5 it gives 1.
    VorKeyTargetValue(target, index, getTag(), T::FTypeCode, &tested);  // none: zero
    ordering = Ops<T>::Order(tested, fValue);
  }
  return answerOrdering(ordering, side);
}

template <class T>
void TVorTypeKey<T>::New(CVorSwizzler& result) {
  result = new TVorTypeKey();
}

// The member templates are defined in this file, so a further type needs a line here, an Ops
// specialization and a case in VorNewTypedKey.
template class TVorTypeKey<PVorBooleanType>;
template class TVorTypeKey<PVorShortType>;
template class TVorTypeKey<PVorULongType>;
template class TVorTypeKey<PVorLongType>;
template class TVorTypeKey<PVorLongLongType>;
template class TVorTypeKey<PVorFloatType>;
template class TVorTypeKey<PVorDoubleType>;
template class TVorTypeKey<PVorLongDoubleType>;
template class TVorTypeKey<PVorGuidType>;

namespace {

template <class T>
CVorKey* NewKey(VorTag tag, const void* value) {
  // Null keeps the type's default. Copying the bytes into a local also lets the caller pass an
  // unaligned address.
  typename T::ValueType held = T::FValueDefault;
  if (value != nullptr) std::memcpy(&held, value, sizeof held);
  return new TVorTypeKey<T>(tag, held);
}

}  // namespace

CVorKey* VorNewTypedKey(VorTypeCode code, VorTag tag, const void* value) {
  switch (code) {
    case PVorBooleanType::FTypeCode: return NewKey<PVorBooleanType>(tag, value);
    case PVorShortType::FTypeCode: return NewKey<PVorShortType>(tag, value);
    case PVorULongType::FTypeCode: return NewKey<PVorULongType>(tag, value);
    case PVorLongType::FTypeCode: return NewKey<PVorLongType>(tag, value);
    case PVorLongLongType::FTypeCode: return NewKey<PVorLongLongType>(tag, value);
    case PVorFloatType::FTypeCode: return NewKey<PVorFloatType>(tag, value);
    case PVorDoubleType::FTypeCode: return NewKey<PVorDoubleType>(tag, value);
    case PVorLongDoubleType::FTypeCode: return NewKey<PVorLongDoubleType>(tag, value);
    case PVorGuidType::FTypeCode: return NewKey<PVorGuidType>(tag, value);
    // Text codes end up here as well as unknown ones; for the latter VorNewStringKey answers null,
    // so callers must expect it.
    default: return VorNewStringKey(code, tag, value);
  }
}
