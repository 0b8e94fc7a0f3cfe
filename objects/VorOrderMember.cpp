// VorOrderMember.cpp: sort-order fields.
#include "objects/VorOrderMember.h"

#include <cstring>

#include "types/VorTypeCodes.h"

namespace {

// An order given or taken as one Long is its first tag.
bool GiveOrder(const CVorOrder& order, VorTypeCode type, void* value) {
  if (type == kVorOrderType) {
    *static_cast<CVorOrder*>(value) = order;
    return true;
  }
  // The tag's bits are handed over unchanged and bytewise, so the caller's buffer needs no
  // particular alignment.
  if (type == kVorLongType) {
    VorTag first = order.getTag(0);
    std::memcpy(value, &first, sizeof first);
    return true;
  }
  return false;
}

}  // namespace

CVorOrderMember::CVorOrderMember(VorLong offset, VorTag tag, const char* name)
    : CVorMember(offset, tag, name) {}

VorDataType CVorOrderMember::getDataType() const { return kVorOrderDataType; }

bool CVorOrderMember::getDefaultValue(VorTypeCode type, void* value) const {
  return GiveOrder(fDefault, type, value);
}

VorLong CVorOrderMember::getFileLength(const void*, const CVorFormat* format) const {
  return CVorOrder::GetFileLength(format);
}

bool CVorOrderMember::getValue(const void* object, VorTypeCode type, void* value) const {
  return hasField() && GiveOrder(*orderOf(object), type, value);
}

// The type asked for plays no part: the address is that of the whole CVorOrder, so a caller who
// wants just the first tag goes through getValue.
void* CVorOrderMember::getValuePtr(const void* object, VorTypeCode) const {
  return hasField() ? fieldOf(object) : nullptr;
}

bool CVorOrderMember::isEqual(const void* a, const void* b) const {
  // Without a field two objects never compare equal, not even an object with itself.
  return hasField() && *orderOf(a) == *orderOf(b);
}

void CVorOrderMember::resetValue(void* object, CVorParent*) {
  if (hasField()) *orderOf(object) = fDefault;
}

bool CVorOrderMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  if (type == kVorOrderType) {
    *orderOf(object) = *static_cast<const CVorOrder*>(value);
    return true;
  }
  if (type == kVorLongType) {
    VorTag tag;
    std::memcpy(&tag, value, sizeof tag);
    // Built apart from the field so that its old tags go. Setting a null tag gives an order with a
    // count of 1, not an empty one.
    CVorOrder single;
    single.addTag(tag);
    *orderOf(object) = single;
    return true;
  }
  return false;
}

void CVorOrderMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  CVorOrder scratch;
  (hasField() ? *orderOf(object) : scratch).readObject(stream, fTag);
}

void CVorOrderMember::writeObject(const void* object, CVorStream* stream) {
  const CVorOrder empty;
  (hasField() ? *orderOf(object) : empty).writeObject(stream, fTag);
}

// Copies the order and tells no database; CVorPersistBase::update takes care of the index around
// this call when the tag is a key.
void CVorOrderMember::update(void* object, CVorParent*, const void* source) {
  if (hasField()) *orderOf(object) = *orderOf(source);
}
