// VorTypeTraits.cpp: the names of the typed index node classes and the one
// default that is not a constant.
#include "objects/VorTypeTraits.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/VorError.h"

namespace {

// Gives the text traits their value operations and defines the index class names. Two file-local
// templates serve 8-bit and 16-bit text alike: one replaces the pointer held in a value slot, the
// other hashes up to a limit. The traits' members only supply the unit type, the empty text and
// the limit. The empty text is recognised by its address, so a slot must hold that very pointer
// and not another empty string.
template <class Unit>
VorLong TextLength(const Unit* text) {
  VorLong length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// See PVorStringPtrType::SetValue.
template <class Unit>
void SetText(const void* source, void* target, bool owning, const Unit* empty) {
  const Unit* given;
  // Both slots are untyped addresses, so memcpy moves the pointers without needing them aligned.
  std::memcpy(&given, source, sizeof given);
  const Unit* before;
  std::memcpy(&before, target, sizeof before);
  const Unit* now = empty;
  if (given != nullptr && given[0] != 0) {
    if (owning) {
      VorLong length = TextLength(given);
      Unit* copy = new (std::nothrow) Unit[length + 1];
      if (copy == nullptr) VorFail("Out of memory!");
      // The extra unit is the terminator: three 16-bit units copy as 2 * 4 = 8 bytes.
      std::memcpy(copy, given, sizeof(Unit) * (length + 1));
      now = copy;
    } else {
      now = given;
    }
  }
  std::memcpy(target, &now, sizeof now);
  // Released last because the source may be the target's own text, which must stay readable until
  // it is copied. An owned text must come from new[] to match this delete[].
  if (owning && before != nullptr && before != empty && before != now) delete[] before;
}

template <class Unit>
VorULong PJWHash(const Unit* text, VorLong limit) {
  VorULong h = 0;
  // The limit is tested before the unit is read, so a full 32-unit array without a terminator is
  // not overrun. "ab" gives 97, then 97 * 16 + 98 = 1650.
  for (VorLong i = 0; text != nullptr && i < limit && text[i] != 0; ++i) {
    h = (h << 4) + VorULong(typename std::make_unsigned<Unit>::type(text[i]));
    // Bits 28 to 31 fold into bits 4 to 7 and are then cleared, so the next shift by 4 loses
    // nothing.
    VorULong g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h == 0 ? 1 : h;
}

}  // namespace

void PVorStringPtrType::SetValue(const void* source, void* target, bool owning) {
  SetText<char>(source, target, owning, FValueDefault);
}

VorULong PVorStringPtrType::HashValue(const char* text) { return PJWHash(text, kVorHashedTextUnits); }

void PVorUnicodePtrType::SetValue(const void* source, void* target, bool owning) {
  SetText<char16_t>(source, target, owning, FValueDefault);
}

VorULong PVorUnicodePtrType::HashValue(const char16_t* text) { return PJWHash(text, kVorHashedTextUnits); }

VorULong PVorNativeStringType::HashValue(const CVorString& text) {
  return PJWHash(static_cast<const char*>(text), CVorString::kSize);
}

const CVorString& PVorNativeStringType::ValueDefault() {
  // Built once, on the first call; later calls return the same object.
  static const CVorString empty;
  return empty;
}

// The template has no general definition of the name, so a new type code that uses it needs its
// own specialisation here or it will not link.
template <>
const char* PVorBooleanIndirectNodeIndexClass::FIndexClassName = "CVorBooleanIndirectNodeIndex";
template <>
const char* PVorShortIndirectNodeIndexClass::FIndexClassName = "CVorShortIndirectNodeIndex";
template <>
const char* PVorULongIndirectNodeIndexClass::FIndexClassName = "CVorULongIndirectNodeIndex";
template <>
const char* PVorLongIndirectNodeIndexClass::FIndexClassName = "CVorLongIndirectNodeIndex";
template <>
const char* PVorLongLongIndirectNodeIndexClass::FIndexClassName = "CVorLongLongIndirectNodeIndex";
template <>
const char* PVorFloatIndirectNodeIndexClass::FIndexClassName = "CVorFloatIndirectNodeIndex";
template <>
const char* PVorDoubleIndirectNodeIndexClass::FIndexClassName = "CVorDoubleIndirectNodeIndex";
template <>
const char* PVorLongDoubleIndirectNodeIndexClass::FIndexClassName =
    "CVorLongDoubleIndirectNodeIndex";
template <>
const char* PVorGuidIndirectNodeIndexClass::FIndexClassName = "CVorGuidIndirectNodeIndex";
template <>
const char* PVorStringIndirectNodeIndexClass::FIndexClassName = "CVorStringIndirectNodeIndex";
template <>
const char* PVorNatStringIndirectNodeIndexClass::FIndexClassName =
    "CVorNativeStringIndirectNodeIndexClass";
template <>
const char* PVorUnicodeIndirectNodeIndexClass::FIndexClassName = "CVorUnicodeIndirectNodeIndex";
