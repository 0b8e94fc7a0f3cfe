// VorOddIDSwizzlerMember.h: TVorOddIDSwizzlerMember<T>, the member of a
// one-word reference field.
//
// The field is a TVorOddIDSwizzler<T> (objects/VorOddIDSwizzler.h) at the
// member's offset. Stored form: the referenced ID under the object-ID tag
// 0x5AC10000 (the format's ID size), whatever the member's own tag.
//
// Values: type 0x30 exchanges one-word swizzlers. What passes is always
// counted: the caller's swizzler receives the field's object with a count
// of its own (or its ID while it is not loaded), and setting the field takes
// the given swizzler's object with a count of its own (or its ID); a raw
// pointer word is never copied without its count, and a referent that is
// not stored yet (ID 0) stays referred to. Long and ULong give the ID; other
// type codes go through CVorType::Convert. These value operations change no
// use counts; adopt, orphan, fill, update, add and remove do, through the
// owner's or parent's database (objects/VorPersist.h).
//
// fill and update take the referent of the same field of the source (its
// value base at the same place, objects/VorMember.h). A member with a
// negative offset has no field: it reads an ID and drops it, writes ID 0,
// and its value operations answer false or null.
//
// What a caller must guarantee: T derives from CVorPersistBase and has a
// static kClassID; its objects have odd IDs. Data type 0x30C0.
#ifndef VOR_OBJECTS_VORODDIDSWIZZLERMEMBER_H
#define VOR_OBJECTS_VORODDIDSWIZZLERMEMBER_H

#include <cstring>

#include "objects/VorComplexMember.h"
#include "objects/VorOddIDSwizzler.h"
#include "types/VorType.h"

template <class T>
class TVorOddIDSwizzlerMember : public CVorComplexMember {
 public:
  typedef TVorOddIDSwizzler<T> Field;

  TVorOddIDSwizzlerMember(VorLong offset, VorTag tag, const char* name)
      : CVorComplexMember(offset, tag, name) {}
  ~TVorOddIDSwizzlerMember() noexcept(false) override {}

  VorDataType getDataType() const override { return kVorOddIDSwizzlerDataType; }
  bool getDefaultValue(VorTypeCode type, void* value) const override {
    if (type != kVorOddIDSwizzlerType)
      return CVorType::Convert(kVorOddIDSwizzlerType, &fDefault, type, value);
    static_cast<Field*>(value)->holdSame(fDefault);
    return true;
  }
  // Copies the default (never a loaded object) into `value`.
  void getDefaultValue(Field& value) const { value.holdSame(fDefault); }
  const void* getDefaultValuePtr() const override { return &fDefault; }
  VorLong getFileLength(const void*, const CVorFormat* format) const override {
    return format->fIDSize;
  }
  bool getValue(const void* object, VorTypeCode type, void* value) const override {
    if (!hasField()) return false;
    const Field* held = field(object);
    if (type == kVorOddIDSwizzlerType) {
      static_cast<Field*>(value)->holdSame(*held);
      return true;
    }
    if (type == kVorLongType || type == kVorULongType) {
      VorObjectID id = held->getID();
      std::memcpy(value, &id, sizeof id);
      return true;
    }
    return CVorType::Convert(kVorOddIDSwizzlerType, held, type, value);
  }
  void* getValuePtr(const void* object, VorTypeCode) const override { return fieldOf(object); }
  // The field's address (null without a field).
  Field* valueAddress(const void* object) const { return field(object); }
  bool isEqual(const void* a, const void* b) const override {
    return hasField() && *field(a) == *field(b);
  }
  void resetValue(void* object, CVorParent*) override {
    if (hasField()) field(object)->holdSame(fDefault);
  }
  bool setValue(void* object, VorTypeCode type, const void* value) override {
    if (!hasField()) return false;
    if (type != kVorOddIDSwizzlerType)
      return CVorType::Convert(type, value, kVorOddIDSwizzlerType, field(object));
    field(object)->holdSame(*static_cast<const Field*>(value));
    return true;
  }
  void readObject(void* object, CVorStream* stream, CVorPersistBase*) override {
    if (hasField()) {
      field(object)->readObject(stream, fTag);
    } else {
      Field dropped;
      dropped.readObject(stream, fTag);
    }
  }
  void writeObject(const void* object, CVorStream* stream) override {
    if (hasField()) {
      field(object)->writeObject(stream, fTag);
    } else {
      Field().writeObject(stream, fTag);
    }
  }
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override {
    if (!hasField()) return false;
    field(object)->setObject(static_cast<T*>(related), DatabaseOf(owner));
    return true;
  }
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase*, bool) override {
    if (!hasField()) return false;
    field(object)->setObject(VorObjectID(0), DatabaseOf(owner));
    return true;
  }
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override {
    if (hasField()) field(object)->add(owner, database);
  }
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override {
    if (hasField()) field(object)->remove(database);
    if (fRelativeTag != kVorNullTag) orphanAll(object, owner, true);
  }
  void fill(void* object, CVorParent* parent, const void* source) override {
    if (hasField()) field(object)->setObject(*field(source), DatabaseOf(parent));
  }
  bool revert(void* object) override { return !hasField() || field(object)->revert(); }
  void update(void* object, CVorParent* parent, const void* source) override {
    if (hasField()) field(object)->update(parent, field(source));
  }
  bool purge(const void* object, VorLong*) const override {
    return !hasField() || field(object)->purge();
  }

 private:
  Field* field(const void* object) const { return static_cast<Field*>(fieldOf(object)); }
  static const CVorDatabase* DatabaseOf(const CVorParent* parent) {
    return parent == nullptr ? nullptr : parent->getDatabase();
  }

  Field fDefault;
};

#endif  // VOR_OBJECTS_VORODDIDSWIZZLERMEMBER_H
