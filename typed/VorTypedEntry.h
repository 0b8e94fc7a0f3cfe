// VorTypedEntry.h: TVorTypeEntry<PVorIndirectEntry, T>, the entry of a typed
// index leaf over one scalar value type.
//
// An entry is the object ID (the EVorEntryIndirect part: the object is
// found and loaded by ID) followed by the object's value of the indexed
// member in T's in-memory form (objects/VorTypeTraits.h). T is one of
// PVorBooleanType, PVorShortType, PVorULongType, PVorLongType,
// PVorLongLongType, PVorFloatType, PVorDoubleType, PVorLongDoubleType,
// PVorGuidType. The record is plain: no virtual operations, copied member
// by member; a new entry holds ID 0 and T's starting value (never stale
// memory, so nothing unset reaches a comparison or a file).
//
// Which member an entry holds is not stored in it: during an index
// operation the engine installs the index's order as the process-wide
// CVorMetaClassBase::FSysOrder, and the entry holds the value of its first
// tag, the current order tag (VorCurrentOrderTag; the null tag while that
// order is empty). Keys ask entries for the value of their own tag in their
// own type code (getValue):
//
//   tag asked                type asked        answer
//   the current order tag    T's own code      the value, copied
//                            any other code    CVorType::Convert from T's
//                                              code (its answer)
//   the object-ID tag        0x5A or 0x58      the ID, copied
//                            any other code    converted from a Long
//   any other tag                              false, nothing written
//
// Stored form, the entry record (tag 0, name ""), member by member:
//
//   member  tag          what is stored
//   "ID"    0x5AC10000   the object ID as a Long
//   "Value" 0xF0C07675   the value, by T's typed member
//                        (objects/VorTypeMember.h)
#ifndef VOR_TYPED_VORTYPEDENTRY_H
#define VOR_TYPED_VORTYPEDENTRY_H

#include <cstring>

#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "objects/VorTypeTraits.h"
#include "trees/VorEntry.h"
#include "types/VorType.h"

// The tag of the "Value" member of every typed entry (data type 0xF0C0).
constexpr VorTag kVorEntryValueTag = 0xF0C07675u;

// The first tag of CVorMetaClassBase::FSysOrder, or the null tag while it
// has none.
inline VorTag VorCurrentOrderTag() {
  const CVorOrder& order = CVorMetaClassBase::FSysOrder;
  return order.getCount() > 0 ? order.getTag(0) : kVorNullTag;
}

// How an entry of T holds, takes and answers its value: the hook the text
// types specialise (typed/VorTextIndex.h). A scalar value is copied whole
// in its own code and converted for any other.
template <class T>
struct TVorEntryValue {
  typedef typename T::ValueType ValueType;
  static constexpr VorTypeCode kCode = T::FTypeCode;

  static const ValueType& Default() { return T::FValueDefault; }
  // The object's value of `tag` into `value`; false when it gives none.
  static bool Take(const CVorPersistBase* object, VorTag tag, ValueType& value) {
    return object->getValue(tag, kCode, &value);
  }
  // The value asked in `type` into `out` (see the header comment).
  static bool Answer(const ValueType& value, VorTypeCode type, void* out) {
    if (type == kCode) {
      std::memcpy(out, &value, sizeof value);
      return true;
    }
    return CVorType::Convert(kCode, &value, type, out);
  }
  // The "Value" member of the entry record.
  static CVorMember* NewMember(VorLong offset, VorTag tag, const char* name) {
    return new TVorTypeMember<T>(offset, tag, name);
  }
};

template <class E, class T>
struct TVorTypeEntry;

template <class T>
struct TVorTypeEntry<PVorIndirectEntry, T> : EVorEntryIndirect {
  typedef TVorEntryValue<T> Value;
  typedef typename T::ValueType ValueType;
  static constexpr VorTypeCode kCode = T::FTypeCode;

  ValueType fValue = Value::Default();

  // The entry for `object`: its ID, and its value of the current order tag
  // in T's code, or T's starting value when it gives none. Answers whether
  // the object gave a value.
  bool fill(const CVorPersistBase* object) {
    fID = object->getID();
    if (Value::Take(object, VorCurrentOrderTag(), fValue)) return true;
    fValue = Value::Default();
    return false;
  }

  // The answer to a value request (see the header comment).
  bool getValue(VorTag tag, VorTypeCode type, void* value) const {
    if (tag != VorCurrentOrderTag()) return EVorEntryIndirect::getValue(tag, type, value);
    return Value::Answer(fValue, type, value);
  }

  // Copies the ID and the value of `source`, an entry of this struct; the
  // node is not used.
  void update(CVorCollection*, const EVorEntry* source) {
    const auto* from = static_cast<const TVorTypeEntry*>(source);
    fID = from->fID;
    fValue = from->fValue;
  }

  // The entry record: "ID", then "Value", then the members of `more` (may
  // be null), the record given the offset, tag and name.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more) {
    CVorMember* value = Value::NewMember(ValueOffset(), kVorEntryValueTag, "Value");
    return EVorEntryIndirect::CreateMetadata(offset, tag, name, CVorRecordMember::JoinMembers(value, more));
  }

  // Where the value lies inside the entry.
  static VorLong ValueOffset() {
    static const TVorTypeEntry probe;
    return VorLong(reinterpret_cast<const char*>(&probe.fValue) - reinterpret_cast<const char*>(&probe));
  }
};

#endif  // VOR_TYPED_VORTYPEDENTRY_H
