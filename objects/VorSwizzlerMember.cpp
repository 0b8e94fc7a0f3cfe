// VorSwizzlerMember.cpp: memory-only counted references.
#include "objects/VorSwizzlerMember.h"

#include "objects/VorPersist.h"
#include "types/VorType.h"

// Keeps a counted, memory-only reference in an object's field and moves it in and out on behalf of
// value, relation and load operations. Nearly every change goes through put, which leaves the
// field alone when it already holds the object; only a value in a foreign type code is written
// straight into the field by the converter. The operations test hasField first, because a member
// without a field has no address to work on.
CVorSwizzlerMember::CVorSwizzlerMember(VorLong offset, VorTag tag, const char* name)
    : CVorComplexMember(offset, tag, name) {}

// Dropping the object here leaves nothing for the field's own destructor to release. The release
// may run another object's destructor, hence noexcept(false).
CVorSwizzlerMember::~CVorSwizzlerMember() noexcept(false) { fDefault = nullptr; }

VorDataType CVorSwizzlerMember::getDataType() const { return kVorSwizzlerDataType; }

bool CVorSwizzlerMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type != kVorSwizzlerType) return CVorType::Convert(kVorSwizzlerType, &fDefault, type, value);
  CVorSwizzler* out = static_cast<CVorSwizzler*>(value);
  // Comparing first spares a release and a new count when the caller's swizzler already refers to
  // the same object.
  if (*out != fDefault.get()) *out = fDefault.get();
  return true;
}

const void* CVorSwizzlerMember::getDefaultValuePtr() const { return &fDefault; }

bool CVorSwizzlerMember::getValue(const void* object, VorTypeCode type, void* value) const {
  if (!hasField()) return false;
  if (type != kVorSwizzlerType) return CVorType::Convert(kVorSwizzlerType, field(object), type, value);
  CVorSwizzler* out = static_cast<CVorSwizzler*>(value);
  if (*out != field(object)->get()) *out = field(object)->get();
  return true;
}

void* CVorSwizzlerMember::getValuePtr(const void* object, VorTypeCode) const { return fieldOf(object); }

bool CVorSwizzlerMember::isDifferentValue(void* object, VorTypeCode, const void* value) const {
  // The type code is ignored: the value must point to a CVorSwizzler whatever code is given.
  // Identity of the objects is compared, not their contents.
  return hasField() && field(object)->get() != static_cast<const CVorSwizzler*>(value)->get();
}

// Takes a const object yet changes its field, so that const and non-const callers can share it; a
// null value empties the field.
void CVorSwizzlerMember::put(const void* object, CVorRefCnt* value) const {
  CVorSwizzler* held = field(object);
  if (*held != value) *held = value;
}

void CVorSwizzlerMember::resetValue(void* object, CVorParent*) {
  if (hasField()) put(object, fDefault.get());
}

bool CVorSwizzlerMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  // The counted copy keeps the old object alive through setValue. Without it the object could be
  // freed and a new one placed at the same address, and the comparison would miss the change.
  // Replacing A by B answers true, setting A again over A answers false.
  CVorSwizzler old(field(object)->get());
  return setValue(object, type, value) && field(object)->get() != old.get();
}

bool CVorSwizzlerMember::setValue(void* object, VorTypeCode type, const void* value) {
  if (!hasField()) return false;
  // The converter writes directly into the field, and its answer is the member's answer.
  if (type != kVorSwizzlerType) return CVorType::Convert(type, value, kVorSwizzlerType, field(object));
  put(object, static_cast<const CVorSwizzler*>(value)->get());
  return true;
}

void CVorSwizzlerMember::readObject(void* object, CVorStream*, CVorPersistBase*) {
  if (hasField()) put(object, nullptr);
}

bool CVorSwizzlerMember::adopt(void* object, CVorPersistBase*, CVorPersistBase* related) {
  if (!hasField()) return false;
  put(object, related);
  return true;
}

void CVorSwizzlerMember::getRelative(CVorSwizzler& result, const void* object, CVorPersistBase*) const {
  // A member without a field and an empty field both give null, so the result never keeps a
  // reference from an earlier call.
  CVorRefCnt* held = hasField() ? field(object)->get() : nullptr;
  if (result != held) result = held;
}

VorLong CVorSwizzlerMember::getRelativeCount(const void* object, CVorPersistBase*) const {
  return hasField() && *field(object) != nullptr ? 1 : 0;
}

// The related object is not compared with the one held: whatever the field refers to is dropped,
// and the answer is true even if it was already empty.
bool CVorSwizzlerMember::orphan(void* object, CVorPersistBase*, CVorPersistBase*, bool) {
  if (!hasField()) return false;
  put(object, nullptr);
  return true;
}

void CVorSwizzlerMember::fill(void* object, CVorParent*, const void* source) {
  if (hasField()) put(object, field(source)->get());
}

bool CVorSwizzlerMember::revert(void* object) {
  if (hasField()) put(object, nullptr);
  // True is answered even without a field, unlike adopt and orphan, which answer false then.
  return true;
}

void CVorSwizzlerMember::update(void* object, CVorParent*, const void* source) {
  if (hasField()) put(object, field(source)->get());
}

bool CVorSwizzlerMember::purge(const void* object, VorLong* goal) const {
  // With nothing held there is nothing to recycle, which counts as success.
  if (!hasField() || *field(object) == nullptr) return true;
  CVorSwizzler* held = field(object);
  // The field itself is passed, not a copy, which would add a count of its own to the object.
  return held->get()->purge(*held, goal);
}
