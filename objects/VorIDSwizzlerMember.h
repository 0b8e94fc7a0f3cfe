// VorIDSwizzlerMember.h: CVorIDSwizzlerMember, the member of a reference
// field held by ID and stored as the ID.
//
// The field is a CVorIDSwizzler (objects/VorIDSwizzler.h) at the member's
// offset; the member's relative class ID is the class of the referenced
// objects. Stored form: the referenced object's ID under the member's tag
// (writeID, the format's ID size), refreshed from the loaded object before
// it is written. Reading sets the ID and the owner and loads nothing (a
// loaded object of another ID is released); the first get() loads through
// the owner's database. construct tells a new object's field its owner.
//
// Values: type 0x20 exchanges ID swizzlers (setting one assigns its object,
// loaded first, or its ID when it cannot be loaded, with use counts
// following); Long and ULong give the referenced ID; other type codes go
// through CVorType::Convert.
//
// Relations (the inverse tag names the member of the referenced class that
// points back): adopt makes the field refer to the related object; with a
// stored owner and an inverse tag the previous referent is first untied
// from the owner through its inverse member (orphan) and the new one then
// adopts the owner through its inverse member. orphan ties the related
// object loose through its inverse member and empties the field whatever
// object was named. When two reference members are each other's inverse,
// adopt and orphan call each other back for the same member and owner; that
// inner call only sets the field, so the pair settles instead of recursing.
// getIterator hands out an iterator over the objects that have the
// referenced ID, through the database.
//
// update copies the source's effective ID (its loaded object's, else its
// stored one) and releases a loaded object of another ID; the owner stays.
//
// A member with a negative offset has no field: it reads an ID and drops it
// and writes ID 0; its value operations answer false or null.
//
// Data type 0x20C0 (CVorMember::GetByDataType makes it at start-up, for any
// persistent class).
#ifndef VOR_OBJECTS_VORIDSWIZZLERMEMBER_H
#define VOR_OBJECTS_VORIDSWIZZLERMEMBER_H

#include "objects/VorComplexMember.h"
#include "objects/VorIDSwizzler.h"

class CVorIDSwizzlerMember : public CVorComplexMember {
 public:
  // Offset, tag, name and the class of the referenced objects.
  CVorIDSwizzlerMember(VorLong offset, VorTag tag, const char* name,
                       VorClassID classID = kVorPersistID);
  ~CVorIDSwizzlerMember() noexcept(false) override;

  VorDataType getDataType() const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  // A new ID key with ID 0 whose no-value flag is cleared.
  CVorKey* getKey() const override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isDifferentValue(void* object, VorTypeCode type, const void* value) const override;
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override;
  void getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                   const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                   VorLong limit) const override;
  void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const override;
  VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const override;
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void fill(void* object, CVorParent* parent, const void* source) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  bool purge(const void* object, VorLong* goal) const override;
  void construct(const void* object, CVorPersistBase* owner) override;

 private:
  CVorIDSwizzler* field(const void* object) const {
    return static_cast<CVorIDSwizzler*>(fieldOf(object));
  }
  // The field refers to the object `source` refers to: its loaded object,
  // else by its ID.
  void assignFrom(CVorIDSwizzler* field, const CVorIDSwizzler& source);
  // Copies the source's effective ID, releasing a loaded object of another
  // ID (update and fill).
  void takeID(void* object, const void* source) const;

  CVorIDSwizzler fDefault;
};

#endif  // VOR_OBJECTS_VORIDSWIZZLERMEMBER_H
